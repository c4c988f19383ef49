#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/content/CharacterFixture.h"

namespace th::content {
namespace {

// World bounds of every renderer under `root` that is drawn.
Bounds DrawnBounds(SceneObject* root) {
    Bounds b{glm::vec3(1e9f), glm::vec3(-1e9f)};
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
        const Bounds w = r->worldBounds();
        b.min = glm::min(b.min, w.min);
        b.max = glm::max(b.max, w.max);
    }
    return b;
}

// The template loads, copies and runs without a word in the log; the figure
// stands on its origin, about 1.7 tall, faces +Z and carries no physics (the
// scene's character root has those).
TEST_F(CharacterContent, TemplateLoadsCleanAndStandsOnItsFeet) {
    LogCapture log;
    SceneObject* model = Spawn();
    ASSERT_NE(model, nullptr);
    Frames(3);
    for (const auto& e : log.Entries())
        ADD_FAILURE() << e.text;

    Animator* a = AnimatorOf(model);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->controller);
    EXPECT_EQ(a->controller->assetPath(), "anim/Character");
    EXPECT_TRUE(a->IsInState("Idle"));
    EXPECT_EQ(model->GetComponentsInChildren<Collider>(true).size(), 0u);
    EXPECT_EQ(model->GetComponentsInChildren<Rigidbody>(true).size(), 0u);

    const Bounds b = DrawnBounds(model);
    EXPECT_NEAR(b.min.y, 0.0f, 0.02f);
    EXPECT_GE(b.max.y, 1.6f);
    EXPECT_LE(b.max.y, 1.8f);
    EXPECT_LT(b.size().x, 0.9f); // arms at its sides
    // The face is on the +Z side.
    SceneObject* nose = Part(model, "Body/Head/Nose");
    ASSERT_NE(nose, nullptr);
    EXPECT_GT(nose->transform().position().z, 0.15f);
}

// Both tools hang in the right hand (on +X, the figure's right when it faces
// +Z and the camera looks over its back), are drawn from primitives and
// start hidden.
TEST_F(CharacterContent, AxeAndPickaxeStartHiddenInTheRightHand) {
    SceneObject* model = Spawn();
    ASSERT_NE(model, nullptr);
    SceneObject* hand = Part(model, "Body/ArmR/HandR");
    ASSERT_NE(hand, nullptr);
    EXPECT_GT(hand->transform().position().x, 0.1f);
    for (const char* tool : {"Axe", "Pickaxe"}) {
        SCOPED_TRACE(tool);
        SceneObject* t = Part(model, std::string("Body/ArmR/HandR/") + tool);
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->activeSelf());
        EXPECT_GE(t->GetComponentsInChildren<MeshRenderer>(true).size(), 3u);
        t->SetActive(true);
        EXPECT_GE(t->GetComponentsInChildren<MeshRenderer>().size(), 3u);
    }
}

// The controller's state table: "Speed" switches Idle and Walk, "LaunchAction"
// with "Action" and "TypeAction" starts the swing of the category, and
// "Action" going false leaves it (to Walk when moving).
TEST_F(CharacterContent, ParametersReachTheirStates) {
    struct Case {
        const char* name;
        float speed;
        int typeAction; // -1: no action
        bool stopAction;
        const char* expected;
    };
    const Case cases[] = {
        {"standing", 0.0f, -1, false, "Idle"},
        {"barely moving", 0.05f, -1, false, "Idle"},
        {"walking", 4.5f, -1, false, "Walk"},
        {"slow walk", 0.5f, -1, false, "Walk"},
        {"wood", 0.0f, 1, false, "Chop"},
        {"stone", 0.0f, 2, false, "Pick"},
        {"plant", 0.0f, 3, false, "Gather"},
        {"flower", 0.0f, 6, false, "Gather"},
        {"wood while moving", 4.5f, 1, false, "Chop"},
        {"wood, stopped", 0.0f, 1, true, "Idle"},
        {"stone, walked away", 4.5f, 2, true, "Walk"},
        {"flower, stopped", 0.0f, 6, true, "Idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* model = Spawn();
        ASSERT_NE(model, nullptr);
        Animator* a = AnimatorOf(model);
        Frames(2);
        a->SetFloat("Speed", c.speed);
        if (c.typeAction >= 0) StartAction(a, c.typeAction);
        Frames(30); // half a second: past every crossfade
        if (c.stopAction) {
            a->SetBool("Action", false);
            Frames(1);
            EXPECT_EQ(a->currentState(), c.expected) << "the frame after Action went false";
            Frames(30);
        }
        EXPECT_EQ(a->currentState(), c.expected);
        scene.DestroyImmediate(model);
    }
}

// The stride follows the real speed: two steps in half a second at the
// walking speed (4.5 units/s), half as fast at half the speed, as on a
// diagonal or against a wall.
TEST_F(CharacterContent, WalkCadenceFollowsTheSpeed) {
    struct Case {
        float speed;
        float cyclesPerSecond;
    };
    for (const Case c : {Case{4.5f, 2.0f}, Case{2.25f, 1.0f}, Case{6.0f, 8.0f / 3.0f}}) {
        SCOPED_TRACE(c.speed);
        SceneObject* model = Spawn();
        ASSERT_NE(model, nullptr);
        Animator* a = AnimatorOf(model);
        Frames(1);
        a->SetFloat("Speed", c.speed);
        Frames(15);
        ASSERT_TRUE(a->IsInState("Walk"));
        const float before = a->normalizedTime();
        Frames(60);
        EXPECT_NEAR(a->normalizedTime() - before, c.cyclesPerSecond, 0.02f);
        scene.DestroyImmediate(model);
    }
}

// Back to Idle as soon as the walk stops, and Walk again; a second harvest
// start restarts the swing; a swing the harvest takes back in the same frame
// (Action already false) does not play.
TEST_F(CharacterContent, SwingsRestartAndStopOnTheirParameters) {
    SceneObject* model = Spawn();
    ASSERT_NE(model, nullptr);
    Animator* a = AnimatorOf(model);
    Frames(2);
    a->SetFloat("Speed", 4.5f);
    Frames(20);
    EXPECT_TRUE(a->IsInState("Walk"));
    a->SetFloat("Speed", 0);
    Frames(20);
    EXPECT_TRUE(a->IsInState("Idle"));

    StartAction(a, 1);
    Frames(30);
    ASSERT_TRUE(a->IsInState("Chop"));
    const float before = a->normalizedTime();
    StartAction(a, 1);
    Frames(1);
    EXPECT_TRUE(a->IsInState("Chop"));
    EXPECT_LT(a->normalizedTime(), before) << "a new harvest starts its swing again";
    StartAction(a, 2);
    Frames(1);
    EXPECT_TRUE(a->IsInState("Pick"));

    a->SetBool("Action", false);
    Frames(20);
    EXPECT_TRUE(a->IsInState("Idle"));
    StartAction(a, 1);
    a->SetBool("Action", false);
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        ASSERT_TRUE(a->IsInState("Idle")) << "frame " << i << ": " << a->currentState();
    }
}

// Each swing calls TriggerActionHarvest once per loop, at the moment of
// impact: the tool is then in front of the character and low, where a trunk
// or a rock stands, and it was far behind it at the top of the swing.
TEST_F(CharacterContent, EachSwingHitsOncePerLoopAtItsImpact) {
    struct Case {
        int typeAction;
        const char* state;
        const char* clip;
        const char* tool;      // drawn part at the striking end; null: the right fist
        float maxImpactHeight; // of that part, above the feet
    };
    const Case cases[] = {
        {1, "Chop", "anim/CharacterChop", "Body/ArmR/HandR/Axe/Blade", 1.3f},
        {2, "Pick", "anim/CharacterPick", "Body/ArmR/HandR/Pickaxe/Spike", 0.8f},
        {6, "Gather", "anim/CharacterGather", nullptr, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        LogCapture log;
        SceneObject* model = Spawn();
        ASSERT_NE(model, nullptr);
        Animator* a = AnimatorOf(model);
        SwingProbe* probe = ProbeOf(model);
        if (c.tool) {
            Part(model, "Body/ArmR/HandR/Axe")->SetActive(true);
            Part(model, "Body/ArmR/HandR/Pickaxe")->SetActive(true);
        }
        SceneObject* striker = Part(model, c.tool ? c.tool : "Body/ArmR/HandR");
        ASSERT_NE(striker, nullptr);
        auto* clip = Assets::Load<AnimationClip>(c.clip);
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->events.size(), 1u);
        EXPECT_EQ(clip->events[0].operation, "TriggerActionHarvest");
        const float impact = clip->events[0].time / clip->Length();

        Frames(2);
        StartAction(a, c.typeAction);
        Frames(1);
        ASSERT_TRUE(a->IsInState(c.state));
        float lowestZ = 1e9f;
        std::size_t seen = 0;
        const int frames = static_cast<int>(std::ceil(3 * clip->Length() / kFrame));
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            const glm::vec3 p = striker->transform().position();
            lowestZ = std::min(lowestZ, p.z);
            if (probe->hits.size() > seen) {
                seen = probe->hits.size();
                SCOPED_TRACE("hit " + std::to_string(seen));
                EXPECT_GT(p.z, 0.45f) << "in front";
                EXPECT_LT(p.y, c.maxImpactHeight) << "down at the target";
            }
        }
        ASSERT_EQ(probe->hits.size(), 3u);
        for (std::size_t i = 0; i < probe->hits.size(); ++i) {
            const float loopTime = probe->hits[i] - std::floor(probe->hits[i]);
            EXPECT_NEAR(loopTime, impact, kFrame / clip->Length() + 1e-4f) << "hit " << i;
        }
        if (c.tool) {
            EXPECT_LT(lowestZ, 0.0f) << "the windup takes the tool behind the head";
        }
        for (const auto& e : log.Entries())
            ADD_FAILURE() << e.text;
        scene.DestroyImmediate(model);
    }
}

} // namespace
} // namespace th::content
