/*
 * Covers what surrounds a physics step: that settled stepping and a repeated overlap query make no
 * heap allocations, that colliders, bodies and layer masks load from scene text, and that bad
 * masks are reported. The tests use the shared fixture's scene and world, except the mask cases,
 * which each load into a scene of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/support/CountingAllocator.h"

namespace th::test {
namespace {

// A game component's mask field, as the harvester and the spawner have.
class PhMaskHolder : public Component {
public:
    // The default is bit 2, value 4, which none of the mask cases loads as a valid value, so
    // finding it after a load shows that the field was left alone.
    LayerMask mask = LayerMask::Of(2);
    static void Reflect(Fields<PhMaskHolder>& f) { f.Field("mask", &PhMaskHolder::mask); }
};
TH_REGISTER_TYPE(PhMaskHolder, void)

TEST_F(PhysicsTest, SteadyStepsAndAReusedOverlapAllocateNothing) {
    // Lays 40 colliders on a grid of 8 by 5, two units apart, cycling box, sphere, capsule. For i
    // = 11 the place is x 6, z 2, and 11 % 3 = 2 makes it a capsule.
    for (int i = 0; i < 40; ++i) {
        const glm::vec3 p{static_cast<float>(i % 8) * 2, 0, static_cast<float>(i / 8) * 2};
        if (i % 3 == 0)
            Box("b" + std::to_string(i), p);
        else if (i % 3 == 1)
            Sphere("s" + std::to_string(i), p);
        else
            Capsule("c" + std::to_string(i), p, 0.4f, 1.6f);
    }
    // A body walking on a floor, as the character will.
    Box("floor", {50, -1, 0}, {20, 1, 20});
    // The floor's top is at -1 + 0.5 = -0.5, and the centre at half the height puts the feet at
    // the origin, so the hero starts standing on it.
    CapsuleCollider* hero = Capsule("hero", {50, -0.5f, 0}, 0.3f, 1.5f);
    hero->center = {0, 0.75f, 0};
    auto* body = hero->object().AddComponent<Rigidbody>();
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    std::vector<Collider*> hits;
    // Room for 64 is more than the 42 colliders in the scene, so the vector never has to grow
    // during the counted queries.
    hits.reserve(64);
    // Settling and one uncounted query come first, so that buffers filled on first use do not
    // count against the steady state.
    Steps(50);
    Physics::OverlapSphere({3, 0, 3}, 2.5f, hits);
    ASSERT_GE(hits.size(), 4u);
    std::size_t steps = 0, overlap = 0;
    {
        // The counter lives only in this block and its count is copied out before the checks,
        // since gtest may allocate on its own.
        AllocationCounter counter;
        for (int i = 0; i < 20; ++i) {
            // The direction flips every five steps, which keeps the hero moving yet over the
            // floor. The vertical speed is passed through so that gravity still acts.
            body->SetVelocity({i % 10 < 5 ? 1.0f : -1.0f, body->velocity().y, 0});
            // Steps the world directly, leaving the rest of the scene's frame out of the count.
            world->FixedStep();
        }
        steps = counter.count();
    }
    {
        AllocationCounter counter;
        for (int i = 0; i < 20; ++i)
            Physics::OverlapSphere({3, 0, 3}, 2.5f, hits);
        overlap = counter.count();
    }
    EXPECT_EQ(steps, 0u);
    EXPECT_NEAR(hero->transform().position().y, -0.5f, 0.06f); // it stood on the floor throughout
    EXPECT_EQ(overlap, 0u);
}

TEST_F(PhysicsTest, CollidersAndBodiesLoadFromSceneFiles) {
    const char* text = R"({"objects": [
        {"name": "Ground", "layer": 3, "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
        {"name": "Zone", "position": [0, 3, 0], "components": [
            {"type": "SphereCollider", "isTrigger": true, "radius": 2, "center": [0, 1, 0]}]},
        {"name": "Off", "components": [{"type": "SphereCollider", "enabled": false}]},
        {"name": "Hero", "position": [4, 5, 0], "components": [
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.5, "center": [0, 0.75, 0]},
            {"type": "Rigidbody", "mass": 70, "freezeRotationX": true, "freezeRotationY": true,
             "freezeRotationZ": true}]}
    ]})";
    ASSERT_EQ(LoadSceneText(scene, text, "physics scene"), SceneLoadResult::Loaded);
    auto* zone = scene.Find("Zone")->GetComponent<SphereCollider>();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->isTrigger);
    EXPECT_EQ(zone->radius, 2.0f);
    EXPECT_EQ(zone->center, glm::vec3(0, 1, 0));
    auto* hero = scene.Find("Hero")->GetComponent<Rigidbody>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->mass, 70.0f);
    EXPECT_TRUE(hero->freezeRotationY);
    EXPECT_EQ(scene.Find("Hero")->GetComponent<CapsuleCollider>()->height, 1.5f);
    EXPECT_EQ(world->colliderCount(), 3u); // the disabled one stays out

    std::vector<Collider*> hits;
    // The zone's centre is at 3 + 1 = 4 and its radius is 2, so y 4.5 lies inside only if
    // position, center and radius were all read.
    EXPECT_EQ(Physics::OverlapSphere({0, 4.5f, 0}, 0.1f, hits), 1);
    // The ground is 10 deep and reaches z 5, so this point hits it, provided its layer was read as
    // 3.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 4.5f}, 0.1f, hits, LayerMask::Of(3)), 1);
    Steps(100);
    // The hero drops from y 5 at x 4, still above the ground's edge at x 5, and rests with its
    // feet on the top face at 0.5.
    EXPECT_NEAR(scene.Find("Hero")->transform().position().y, 0.5f, 0.06f);
}

TEST_F(PhysicsTest, LayerMasksReadFromBitsOrLayerListsAndBadOnesAreNamed) {
    struct Case {
        const char* value;
        std::uint32_t bits;
        const char* error; // nullptr: loads cleanly
    } cases[] = {
        {"256", 256u, nullptr},
        {"[8, 9]", (1u << 8) | (1u << 9), nullptr},
        {"[]", 0u, nullptr},
        {"4294967295", 0xFFFFFFFFu, nullptr},
        {"[8, 32]", 1u << 2, "expected a layer from 0 to 31"},
        {"-1", 1u << 2, "expected a layer mask (bits as an unsigned integer, or a list of layers)"},
        {"\"Harvest\"", 1u << 2, "expected a layer mask"},
    };
    // A list sets one bit per layer, so [8, 9] gives 256 + 512 = 768. A rejected value changes
    // nothing: [8, 32] does not even keep its valid layer 8, and the mask stays at the default 4.
    for (const Case& c : cases) {
        Scene other;
        // A new capture for each case keeps an earlier case's errors out of the clean cases' count
        // of zero.
        LogCapture log;
        const std::string text =
            std::string(R"({"objects": [{"name": "H", "components": [{"type": "PhMaskHolder", "mask": )") + c.value +
            "}]}]}";
        LoadSceneText(other, text, "mask scene");
        auto* h = other.Find("H")->GetComponent<PhMaskHolder>();
        // A bad field must not cost the object its component, so it has to exist in the failing
        // cases too.
        ASSERT_NE(h, nullptr) << c.value;
        EXPECT_EQ(h->mask.value, c.bits) << c.value;
        if (c.error) {
            EXPECT_TRUE(log.Contains(c.error, LogLevel::Error)) << c.value;
            EXPECT_TRUE(log.Contains("mask", LogLevel::Error)) << c.value; // the field is named
        } else {
            EXPECT_EQ(log.Count(LogLevel::Error), 0u) << c.value;
        }
    }
}

} // namespace
} // namespace th::test
