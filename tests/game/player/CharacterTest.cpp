#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "game/player/CharacterAnimation.h"
#include "game/resources/RESGenerator.h"
#include "support/CountingAllocator.h"
#include "tests/game/player/PlayerFixture.h"
#include "tests/game/resources/HarvestAccess.h"

namespace th {
namespace {

using Action = UiJoystick::e_Action;

// Reads the velocity the character set in this physics step, before the
// step moves the body (created after the character, so it steps after it).
class VelocityProbe : public Component {
public:
    Rigidbody* body = nullptr;
    glm::vec3 seen{-1};

protected:
    void FixedUpdate() override { seen = body->velocity(); }
};

class CharacterTest : public test::PlayerFixture {
protected:
    void Build(bool withGround = true) {
        BuildPlayer(true, withGround);
        probe = scene().CreateObject("Probe")->AddComponent<VelocityProbe>();
        probe->body = body;
        // Idle, it sinks the 0.1 to the ground at one step's fall a step.
        Seconds(withGround ? 1.0f : 0.05f);
    }
    glm::vec3 Forward() const { return character->transform().forward(); }
    VelocityProbe* probe = nullptr;
};

TEST_F(CharacterTest, WalksInTheStickDirectionAtItsSpeedWhateverThePush) {
    struct Case {
        glm::vec2 stick;
        float speed; // horizontal
    };
    const float diagonal = kSpeed * std::sqrt(0.5f);
    for (const Case& c :
         {Case{{1, 0}, kSpeed}, Case{{0, 0.2f}, kSpeed}, Case{{-0.6f, 0}, kSpeed}, Case{{0, -1}, kSpeed},
          Case{{0.7071f, 0.7071f}, diagonal}, Case{{-0.1f, 0.1f}, diagonal}, Case{{0.5f, -0.5f}, diagonal}}) {
        SCOPED_TRACE(testing::Message() << c.stick.x << "," << c.stick.y);
        Build(/*withGround=*/false); // falling: no friction, and the fall must go on
        Stick(c.stick);
        Frames(10);
        const glm::vec3 v = probe->seen;
        EXPECT_NEAR(glm::length(glm::vec2(v.x, v.z)), c.speed, 1e-3f);
        const glm::vec2 dir = glm::normalize(c.stick);
        EXPECT_NEAR(v.x / c.speed, dir.x, 1e-3f);
        EXPECT_NEAR(v.z / c.speed, dir.y, 1e-3f);
        EXPECT_LT(v.y, -1.0f) << "walking keeps the vertical speed";
        DestroyScene();
    }
}

TEST_F(CharacterTest, OnTheGroundItCoversItsSpeedInASecond) {
    Build();
    const glm::vec3 from = character->transform().position();
    Stick({0, 1});
    Seconds(1);
    const glm::vec3 to = character->transform().position();
    EXPECT_NEAR(to.z - from.z, kSpeed, 0.2f) << "the first step starts it";
    EXPECT_NEAR(to.x, from.x, 0.01f);
    EXPECT_NEAR(to.y, from.y, 0.02f) << "it walks on the ground, not into it";
    EXPECT_NEAR(character->Speed(), kSpeed, 0.1f);
}

TEST_F(CharacterTest, StopsDeadOnReleaseAndOnANullStickEvenWhileFalling) {
    for (Action stop : {Action::ENDED, Action::EXECUTING}) {
        Build(/*withGround=*/false);
        Stick({1, 0});
        Frames(20);
        ASSERT_LT(probe->seen.y, -1.0f);
        Stick(stop == Action::ENDED ? glm::vec2(0.3f, 0) : glm::vec2(0), stop);
        Frames(1);
        EXPECT_EQ(probe->seen, glm::vec3(0)) << "all three axes, at the next step";
        DestroyScene();
    }
}

TEST_F(CharacterTest, BeganChangesNothingAndARestingCharacterKeepsItsFacing) {
    Build();
    character->transform().SetRotation(Math::Euler(0, 30, 0));
    const glm::vec3 facing = Forward();
    Stick({1, 0}, Action::BEGAN);
    Frames(20);
    EXPECT_EQ(CharacterTestAccess::movDir(*character), glm::vec3(0));
    EXPECT_NEAR(glm::dot(Forward(), facing), 1.0f, 1e-4f);

    // Walking, then released: it stops facing where it went.
    Stick({1, 0});
    Seconds(1);
    Stick({1, 0}, Action::ENDED);
    Frames(30);
    EXPECT_NEAR(Forward().x, 1.0f, 1e-3f);
    // While the joystick is off nothing arrives: the last direction holds.
    Stick({0, 1});
    joystick->SetEnabled(false);
    Frames(5);
    EXPECT_EQ(CharacterTestAccess::movDir(*character), glm::vec3(0, 0, 1));
}

TEST_F(CharacterTest, FacingRules) {
    Build(/*withGround=*/false);
    character->transform().SetRotation(Math::Euler(0, 90, 0)); // facing +x
    // A purely vertical direction turns toward its own forward: not at all.
    character->RotateCharacter({0, -5, 0});
    EXPECT_NEAR(Forward().x, 1.0f, 1e-5f);
    character->RotateCharacter({0, 0, 0});
    EXPECT_NEAR(Forward().x, 1.0f, 1e-5f);

    // Nor does the crawl a resting body picks up from the physics: a
    // horizontal part of a few thousandths of a unit a second is no heading.
    CharacterTestAccess::SetSpeeds(*character, kSpeed, 1.0f / Time::fixedDeltaTime());
    character->RotateCharacter({0.004f, -0.2f, 0.0f});
    character->RotateCharacter({0.0f, 0.0f, -0.003f});
    EXPECT_NEAR(Forward().x, 1.0f, 1e-5f);

    // One step turns by the step x rotate speed, clamped: at 1 or more it
    // faces the target at once.
    CharacterTestAccess::SetSpeeds(*character, kSpeed, 1.0f / Time::fixedDeltaTime());
    character->RotateCharacter({0, 3, -2}); // the height is ignored
    EXPECT_NEAR(Forward().z, -1.0f, 1e-5f);
    CharacterTestAccess::SetSpeeds(*character, kSpeed, 5.0f / Time::fixedDeltaTime());
    character->RotateCharacter({-1, 0, 0});
    EXPECT_NEAR(Forward().x, -1.0f, 1e-5f);
    // A small factor turns part of the way: 0.25 of 90 degrees.
    CharacterTestAccess::SetSpeeds(*character, kSpeed, 0.25f / Time::fixedDeltaTime());
    character->RotateCharacter({0, 0, 1});
    EXPECT_NEAR(std::acos(glm::clamp(glm::dot(Forward(), glm::vec3(-1, 0, 0)), -1.0f, 1.0f)) * Math::kRad2Deg, 22.5f,
                0.01f);
}

TEST_F(CharacterTest, WhileHarvestingItFacesTheSourceNotItsMotion) {
    Build();
    SceneObject* source = scene().CreateObject("Source");
    source->transform().SetPosition({-3, 0, 0});
    auto* col = source->AddComponent<SphereCollider>();
    col->isTrigger = true;
    HarvestTestAccess::Run(*harvest, col, 1);
    Stick({1, 0}); // walking away, along +x
    Seconds(1);
    EXPECT_NEAR(Forward().x, -1.0f, 1e-3f);
    HarvestTestAccess::Run(*harvest, nullptr, 0);
    Seconds(1);
    EXPECT_NEAR(Forward().x, 1.0f, 1e-3f) << "done harvesting, it faces its motion again";
}

TEST_F(CharacterTest, TurningAndWalkingAllocateNothing) {
    Build();
    Stick({1, 0});
    Frames(10);
    test::AllocationCounter allocations;
    for (int i = 0; i < 60; ++i) {
        Stick({std::cos(i * 0.1f), std::sin(i * 0.1f)}); // always turning
        Frame();
    }
    Stick({0, 0}, Action::ENDED);
    Frames(10);
    EXPECT_EQ(allocations.count(), 0u);
}

TEST_F(CharacterTest, ThePositionSavedAtAPauseIsWhereTheNextLaunchStarts) {
    Build();
    const glm::vec3 start = character->transform().position();
    EXPECT_NEAR(start.x, DataManager::DEFAULT_POSCHARACTERL.x, 1e-4f);
    EXPECT_NEAR(start.z, DataManager::DEFAULT_POSCHARACTERL.z, 1e-4f);
    Stick({1, 1});
    Seconds(1);
    Stick({0, 0}, Action::ENDED);
    Frames(30);
    const glm::vec3 stood = character->transform().position();
    ASSERT_GT(glm::length(stood - start), 2.0f);
    scene().Pause(true);
    scene().Pause(false);
    DestroyScene();

    Build();
    const glm::vec3 relaunched = character->transform().position();
    EXPECT_NEAR(relaunched.x, stood.x, 1e-3f);
    EXPECT_NEAR(relaunched.z, stood.z, 1e-3f);
    EXPECT_NEAR(relaunched.y, stood.y, 0.05f);
}

// The character's animator as the model carries it: the four parameters.
class CharacterAnimationTest : public test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
    }
    void Build() {
        BuildPlayer();
        scene().BeginDeferAwake();
        auto* model = Assets::Load<Template>("templates/Character");
        ASSERT_NE(model, nullptr);
        SceneObject* o = Instantiate(*model, &character->object());
        animator = o->GetComponent<Animator>();
        anim = o->AddComponent<CharacterAnimation>();
        scene().EndDeferAwake();
        Seconds(1.0f); // landed
    }
    Animator* animator = nullptr;
    CharacterAnimation* anim = nullptr;
};

TEST_F(CharacterAnimationTest, AHarvestStartPlaysTheSwingOfItsKindAndAStopEndsIt) {
    Build();
    ASSERT_NE(animator->controller.Get(), nullptr);
    harvest->SetEnabled(false); // the events by hand: no detection resets in between
    harvest->StartHarvesting.Invoke(RES::Category::Stone);
    EXPECT_TRUE(animator->GetBool("Action"));
    EXPECT_TRUE(animator->GetBool("LaunchAction"));
    EXPECT_EQ(animator->GetInteger("TypeAction"), 2);
    Frames(3);
    EXPECT_TRUE(animator->IsInState("Pick"));
    harvest->StopHarvesting.Invoke();
    EXPECT_FALSE(animator->GetBool("Action"));
    Frames(20);
    EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(CharacterAnimationTest, EachSwingsImpactHitsTheSourceBeingHarvested) {
    Build();
    SceneObject* tree = scene().CreateObject("Tree");
    tree->transform().SetPosition({0, kGround, 1});
    auto* trunk = tree->AddComponent<CapsuleCollider>();
    auto* source = tree->AddComponent<RESGenerator>();
    int hits = 0;
    source->onHit.AddListener([&hits] { ++hits; });
    HarvestTestAccess::Run(*harvest, trunk, 1);
    harvest->StartHarvesting.Invoke(RES::Category::Wood);
    Seconds(2.0f); // the chop swings about twice a second
    EXPECT_TRUE(animator->IsInState("Chop"));
    EXPECT_GE(hits, 2);
    EXPECT_LE(hits, 3);
    // Stopped: no more swings, no more hits.
    HarvestTestAccess::Run(*harvest, nullptr, 0);
    harvest->StopHarvesting.Invoke();
    const int before = hits;
    Seconds(1.0f);
    EXPECT_EQ(hits, before);
}

TEST_F(CharacterAnimationTest, TheSpeedParameterFollowsTheCharacterAfterEachFrame) {
    Build();
    EXPECT_NEAR(animator->GetFloat("Speed"), 0.0f, 0.05f);
    Stick({0, 1});
    Frames(30);
    EXPECT_NEAR(animator->GetFloat("Speed"), character->Speed(), 1e-4f);
    EXPECT_NEAR(animator->GetFloat("Speed"), kSpeed, 0.1f);
    EXPECT_TRUE(animator->IsInState("Walk"));
}

} // namespace
} // namespace th
