// What a body walked into an obstacle reports as its velocity: the character
// turns toward that velocity every step, so a push-back in it would turn its
// back on the tree it walked up to.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tests/engine/physics/PhysicsFixture.h"

namespace th::test {
namespace {

struct Obstacle {
    const char* name;
    bool box; // else an upright capsule, as the island's trees and rocks are
    float speed;
};

class PhysicsContact : public PhysicsTest, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(PhysicsContact, ABodyWalkedIntoAnObstacleNeverReportsAVelocityAwayFromIt) {
    const Obstacle o = GetParam();
    Box("ground", {0, -0.5f, 0}, {40, 1, 40});
    if (o.box) {
        Box("obstacle", {0, 0.5f, 3}, {2.9f, 1, 2.9f});
    } else {
        Capsule("obstacle", {0, 0, 3}, 0.8f, 4.2f)->center = {0, 2.1f, 0};
    }
    CapsuleCollider* cap = Capsule("character", {0, 0.05f, 0}, 0.35f, 1.75f);
    cap->center = {0, 0.875f, 0};
    auto* body = cap->object().AddComponent<Rigidbody>();
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    Steps(20); // settled on the ground

    // Held against it for two seconds, as a finger on the joystick does: the
    // velocity set each step, read back after the step.
    float away = 0, deepest = 0;
    for (int i = 0; i < 100; ++i) {
        body->SetVelocity({0, body->velocity().y, o.speed});
        Steps(1);
        away = std::min(away, body->velocity().z);
        deepest = std::max(deepest, cap->transform().position().z);
    }
    const float front = o.box ? 3 - 1.45f : 3 - 0.8f;
    EXPECT_NEAR(cap->transform().position().z, front - 0.35f, 0.06f) << "stopped at the obstacle";
    EXPECT_LT(deepest, front - 0.35f + 0.1f) << "never far into it";
    EXPECT_GT(away, -0.01f) << "the contact pushed the body back with a velocity away from the obstacle";
}

INSTANTIATE_TEST_SUITE_P(Obstacles, PhysicsContact,
                         ::testing::Values(Obstacle{"TreeWalked", false, 4.5f}, Obstacle{"TreeAtAStroll", false, 2.0f},
                                           Obstacle{"SiteWalked", true, 4.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace th::test
