#include <gtest/gtest.h>

#include "AnimFixture.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "tests/engine/core/MathAssert.h"

namespace th::animtest {
namespace {

// A two-second looping clip moving "Body/Arm" on every channel.
constexpr const char* kArmClip = R"({"type": "AnimationClip", "length": 2,
    "curves": [
        { "path": "Body/Arm", "property": "LocalPosition", "keys": [
            { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [2, 4, 0], "ease": "OutQuad" },
            { "time": 2, "value": [0, 0, 0] } ] },
        { "path": "Body/Arm", "property": "LocalEulerAngles", "keys": [
            { "time": 0, "value": [0, 0, 0] }, { "time": 2, "value": [0, 270, 0] } ] },
        { "path": "Body", "property": "LocalRotation", "keys": [
            { "time": 0, "rotation": [0, 0, 0, 1] }, { "time": 2, "rotation": [0, 0, 90] } ] },
        { "path": "Body/Arm", "property": "LocalScale", "keys": [
            { "time": 0.5, "value": [1, 1, 1] }, { "time": 1.5, "value": [3, 1, 1] } ] } ] })";

class ClipTest : public AnimTest {
protected:
    Animator* ArmRig() {
        LoadJson<AnimationClip>("Arm", kArmClip);
        auto* ctl = LoadJson<AnimatorController>("ArmCtl", R"({"type": "AnimatorController",
            "states": [ { "name": "Wave", "clip": "mem/Arm" } ] })");
        return MakeRig(ctl);
    }
};

// At the keys the values stand as written; between them they follow the
// key's ease (linear by default); Euler curves turn the long way when told.
TEST_F(ClipTest, SamplesAtAndBetweenKeysOnChildrenByPath) {
    Animator* a = ArmRig();
    Transform& arm = Arm(a);
    Transform& body = *a->transform().Find("Body");
    struct Case {
        float at;
        glm::vec3 position, euler, scale;
        float bodyZ;
    };
    const float q = EvaluateEase(Ease::OutQuad, 0.5f);
    const Case cases[] = {
        {0.0f, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0},                          // first keys; scale before its first key
        {0.5f, {1, 2, 0}, {0, 67.5f, 0}, {1, 1, 1}, 22.5f},                  // halfway to the second key, linear
        {1.0f, {2, 4, 0}, {0, 135, 0}, {2, 1, 1}, 45},                       // on a key
        {1.5f, {2 - 2 * q, 4 - 4 * q, 0}, {0, 202.5f, 0}, {3, 1, 1}, 67.5f}, // eased segment
        {1.9f,
         {2 - 2 * EvaluateEase(Ease::OutQuad, 0.9f), 4 - 4 * EvaluateEase(Ease::OutQuad, 0.9f), 0},
         {0, 256.5f, 0},
         {3, 1, 1},
         85.5f}, // past the last scale key
    };
    float now = 0;
    for (const Case& c : cases) {
        a->Step(c.at - now);
        now = c.at;
        SCOPED_TRACE(c.at);
        EXPECT_TRUE(test::Near(arm.localPosition(), c.position, 1e-4f));
        EXPECT_TRUE(test::SameRotation(arm.localRotation(), Math::Euler(c.euler), 1e-4f));
        EXPECT_TRUE(test::Near(arm.localScale(), c.scale, 1e-4f));
        EXPECT_TRUE(test::SameRotation(body.localRotation(), Math::Euler(0, 0, c.bodyZ), 1e-4f));
    }
    a->Step(0.6f); // loops: 2.5 s is 0.5 s into the second loop
    EXPECT_TRUE(test::Near(arm.localPosition(), glm::vec3(1, 2, 0), 1e-4f));
    EXPECT_NEAR(a->normalizedTime(), 1.25f, 1e-5f);
}

// What the playing state does not animate goes back to its rest pose; a
// crossfade blends the two poses over its duration.
TEST_F(ClipTest, RestPoseAndCrossfade) {
    LoadJson<AnimationClip>("Up", R"({"type": "AnimationClip", "length": 1, "curves": [
        { "path": "Body", "property": "LocalPosition", "keys": [ { "time": 0, "value": [0, 4, 0] } ] } ] })");
    auto* ctl = LoadJson<AnimatorController>("Fade", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Up", "type": "Bool" } ],
        "states": [ { "name": "Rest" }, { "name": "Up", "clip": "mem/Up" } ],
        "transitions": [
            { "from": "Rest", "to": "Up", "conditions": [ { "parameter": "Up" } ] },
            { "from": "Up", "to": "Rest", "conditions": [ { "parameter": "Up", "mode": "IfNot" } ],
              "duration": 0.4 } ] })");
    Animator* a = MakeRig(ctl);
    Transform& body = *a->transform().Find("Body");
    body.SetLocalPosition({1, 0, 0}); // the rest pose, taken at the first step
    Frames(1);
    EXPECT_TRUE(test::Near(body.localPosition(), glm::vec3(1, 0, 0), 1e-5f));
    a->SetBool("Up", true);
    Frames(1);
    EXPECT_TRUE(test::Near(body.localPosition(), glm::vec3(0, 4, 0), 1e-5f)); // no duration: at once
    a->SetBool("Up", false);
    Frames(1); // the fade starts from the old pose
    EXPECT_TRUE(a->isInTransition());
    EXPECT_TRUE(test::Near(body.localPosition(), glm::vec3(0, 4, 0), 1e-5f));
    Frames(2); // halfway
    EXPECT_TRUE(test::Near(body.localPosition(), glm::vec3(0.5f, 2, 0), 1e-4f));
    Frames(3);
    EXPECT_FALSE(a->isInTransition());
    EXPECT_TRUE(test::Near(body.localPosition(), glm::vec3(1, 0, 0), 1e-5f));
}

// Relative curves add to the rest position and multiply the rest scale; a
// path that names no child is reported once per controller and skipped.
TEST_F(ClipTest, RelativeCurvesAndMissingChildren) {
    LoadJson<AnimationClip>("Pop", R"({"type": "AnimationClip", "length": 1, "curves": [
        { "path": "Body", "property": "LocalScale", "relative": true, "keys": [
            { "time": 0, "value": [1, 1, 1] }, { "time": 1, "value": [0.5, 0.5, 0.5] } ] },
        { "path": "Body/Arm", "property": "LocalPosition", "relative": true, "keys": [
            { "time": 0, "value": [0, 0, 0] }, { "time": 1, "value": [0, 1, 0] } ] },
        { "path": "Tail", "property": "LocalPosition", "keys": [ { "time": 0, "value": [9, 9, 9] } ] } ] })");
    auto* ctl = LoadJson<AnimatorController>("PopCtl", R"({"type": "AnimatorController",
        "states": [ { "name": "Pop", "clip": "mem/Pop", "loop": false } ] })");
    LogCapture log;
    Animator* a = MakeRig(ctl);
    Animator* b = MakeRig(ctl, "Other");
    a->transform().Find("Body")->SetLocalScale({2, 4, 2});
    Arm(a).SetLocalPosition({3, 0, 0});
    Frames(5);
    EXPECT_TRUE(test::Near(a->transform().Find("Body")->localScale(), glm::vec3(1.5f, 3, 1.5f), 1e-4f));
    EXPECT_TRUE(test::Near(Arm(a).localPosition(), glm::vec3(3, 0.5f, 0), 1e-4f));
    Frames(10); // a clip that does not loop holds its end
    EXPECT_TRUE(test::Near(a->transform().Find("Body")->localScale(), glm::vec3(1, 2, 1), 1e-4f));
    EXPECT_TRUE(test::Near(b->transform().Find("Body")->localScale(), glm::vec3(0.5f), 1e-4f));
    ASSERT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Rig/Animator: mem/PopCtl.json animates \"Tail\", which is not a child here");
}

// Keys out of order play sorted, with a warning naming the curve.
TEST_F(ClipTest, KeysOutOfOrderAreSorted) {
    LogCapture log;
    LoadJson<AnimationClip>("Jumbled", R"({"type": "AnimationClip", "curves": [
        { "path": "Body", "property": "LocalPosition", "keys": [
            { "time": 1, "value": [1, 0, 0] }, { "time": 0, "value": [0, 0, 0] } ] } ] })");
    auto* ctl = LoadJson<AnimatorController>("JumbledCtl", R"({"type": "AnimatorController",
        "states": [ { "name": "A", "clip": "mem/Jumbled", "loop": false } ] })");
    Animator* a = MakeRig(ctl);
    Frames(5);
    EXPECT_TRUE(test::Near(a->transform().Find("Body")->localPosition(), glm::vec3(0.5f, 0, 0), 1e-4f));
    EXPECT_TRUE(log.Contains("mem/Jumbled.json: curves[0]/keys: keys are out of time order; they are played sorted",
                             LogLevel::Warning));
}

// The shipped source controller: a hit shakes the model and comes back to
// rest; gathered pops it and scales it to nothing, and hits no longer count.
TEST_F(ClipTest, SourceControllerShakesAndShrinks) {
    Assets::SetRoot(TH_ASSETS_DIR);
    LogCapture log;
    auto* ctl = Assets::Load<AnimatorController>("anim/Source");
    ASSERT_NE(ctl, nullptr);
    SceneObject* root = scene.CreateObject("Tree");
    Transform& model = scene.CreateObject("Model", root)->transform();
    model.SetLocalScale(glm::vec3(2));
    auto* a = root->AddComponent<Animator>();
    a->controller = ctl;
    Frames(2, 0.02f);
    EXPECT_EQ(a->currentState(), "Idle");
    a->SetFloat("Speed", 1);
    a->SetTrigger("Hit");
    Frames(4, 0.02f);
    EXPECT_EQ(a->currentState(), "Hit");
    EXPECT_GT(glm::length(Math::EulerAngles(model.localRotation())), 1.0f);
    Frames(20, 0.02f);
    EXPECT_EQ(a->currentState(), "Idle");
    EXPECT_TRUE(test::Near(model.localScale(), glm::vec3(2), 1e-5f));
    EXPECT_TRUE(test::SameRotation(model.localRotation(), glm::quat(1, 0, 0, 0), 1e-5f));
    a->SetTrigger("Hit");
    Frames(2, 0.02f);
    a->SetTrigger("Gathered");
    Frames(6, 0.02f);
    EXPECT_EQ(a->currentState(), "Gathered");
    EXPECT_GT(model.localScale().x, 2.0f); // the pop
    a->SetTrigger("Hit");
    Frames(20, 0.02f);
    EXPECT_EQ(a->currentState(), "Gathered");
    EXPECT_TRUE(test::Near(model.localScale(), glm::vec3(0), 1e-5f));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

} // namespace
} // namespace th::animtest
