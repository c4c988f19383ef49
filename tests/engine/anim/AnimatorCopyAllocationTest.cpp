#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimFixture.h"
#include "support/CountingAllocator.h"

namespace th::animtest {
namespace {

constexpr const char* kSwingClip = R"({"type": "AnimationClip", "length": 0.5,
    "curves": [ { "path": "Body/Arm", "property": "LocalEulerAngles", "keys": [
        { "time": 0, "value": [0, 0, 0] }, { "time": 0.25, "value": [90, 0, 0], "ease": "InQuad" },
        { "time": 0.5, "value": [0, 0, 0] } ] },
      { "path": "Body", "property": "LocalPosition", "relative": true, "keys": [
        { "time": 0, "value": [0, 0, 0] }, { "time": 0.5, "value": [0, 1, 0] } ] } ],
    "events": [ { "time": 0.25, "operation": "Tally" } ] })";

constexpr const char* kRigController = R"({"type": "AnimatorController",
    "parameters": [ { "name": "Speed", "type": "Float", "defaultFloat": 1 },
                    { "name": "Action", "type": "Bool" }, { "name": "Hit", "type": "Trigger" },
                    { "name": "TypeAction", "type": "Int" }, { "name": "SwingSpeedMultiplier", "type": "Float" } ],
    "states": [ { "name": "Walk", "clip": "mem/Swing", "speedParameter": "Speed" },
                { "name": "Chop", "clip": "mem/Swing", "speed": 2 } ],
    "transitions": [
        { "from": "Walk", "to": "Chop", "conditions": [ { "parameter": "Hit" } ], "duration": 0.1 },
        { "from": "Chop", "to": "Walk", "hasExitTime": true, "exitTime": 1, "duration": 0.1 } ] })";

// Templates and scenes name the controller by asset path; a copy shares it
// and animates its own children.
TEST_F(AnimTest, TemplateCopyKeepsTheControllerAndAnimatesItsOwnTree) {
    LoadJson<AnimationClip>("Swing", kSwingClip);
    auto* ctl = LoadJson<AnimatorController>("Rig", kRigController);
    auto* tpl = dynamic_cast<Template*>(Assets::LoadJsonText("mem/RigTemplate", R"({"template": {
        "name": "Rig", "components": [ { "type": "Animator", "controller": "mem/Rig", "speed": 0.5 },
                                       { "type": "AnimProbe" } ],
        "children": [ { "name": "Body", "children": [ { "name": "Arm" } ] } ] } })"));
    ASSERT_NE(tpl, nullptr);
    SceneObject* copy = Instantiate(*tpl);
    ASSERT_NE(copy, nullptr);
    auto* a = copy->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->controller.Get(), ctl);
    EXPECT_FLOAT_EQ(a->speed, 0.5f);
    a->SetFloat("Speed", 2); // the copy's own parameters
    Frames(5);               // 0.5 s at 0.5 x 2: one whole loop
    EXPECT_EQ(AnimProbe::Count(), 1);
    const Transform& tplBody = *tpl->root()->transform().Find("Body");
    EXPECT_EQ(tplBody.localPosition(), glm::vec3(0));
    EXPECT_NEAR(copy->transform().Find("Body")->localPosition().y, 0.0f, 1e-4f); // back at the loop's start
    Frames(2);
    EXPECT_NEAR(copy->transform().Find("Body")->localPosition().y, 0.4f, 1e-4f);

    SceneObject* second = Instantiate(*copy); // a live copy keeps it too
    auto* b = second->GetComponent<Animator>();
    EXPECT_EQ(b->controller.Get(), ctl);
    EXPECT_FLOAT_EQ(b->GetFloat("Speed"), 1); // parameters start from the controller's defaults
}

// A scene file sets the fields; a controller path that names nothing is an
// error at the field, and that animator animates nothing.
TEST_F(AnimTest, SceneFileNamesTheController) {
    LoadJson<AnimationClip>("Swing", kSwingClip);
    auto* ctl = LoadJson<AnimatorController>("Rig", kRigController);
    LogCapture log;
    const auto result = LoadSceneText(scene, R"({"objects": [
        { "name": "Good", "components": [ { "type": "Animator", "controller": "mem/Rig", "speed": 2 } ],
          "children": [ { "name": "Body", "children": [ { "name": "Arm" } ] } ] },
        { "name": "Bad", "components": [ { "type": "Animator", "controller": "mem/Nowhere" } ] } ] })",
                                      "mem/Scene.json");
    EXPECT_EQ(result, SceneLoadResult::LoadedWithErrors);
    auto* good = scene.Find("Good")->GetComponent<Animator>();
    auto* bad = scene.Find("Bad")->GetComponent<Animator>();
    EXPECT_EQ(good->controller.Get(), ctl);
    EXPECT_FLOAT_EQ(good->speed, 2);
    EXPECT_EQ(bad->controller.Get(), nullptr);
    EXPECT_TRUE(log.Contains("mem/Scene.json: Bad/Animator/controller", LogLevel::Error));
    Frames(2);
    EXPECT_EQ(good->currentState(), "Walk");
    EXPECT_TRUE(log.Contains("Bad/Animator: no controller; nothing is animated", LogLevel::Warning));
    bad->SetTrigger("Hit"); // quietly nothing
    EXPECT_EQ(bad->currentState(), "");
}

// Setting parameters and stepping animators through transitions, crossfades,
// loops and events allocates nothing once they run.
TEST_F(AnimTest, SteadyFramesAndSettersAllocateNothing) {
    LoadJson<AnimationClip>("Swing", kSwingClip);
    auto* ctl = LoadJson<AnimatorController>("Rig", kRigController);
    std::vector<Animator*> rigs;
    for (int i = 0; i < 40; ++i) {
        Animator* a = MakeRig(ctl, ("Rig" + std::to_string(i)).c_str());
        a->object().AddComponent<AnimProbe>();
        rigs.push_back(a);
    }
    rigs[3]->SetFloat("Nope", 1); // the warning's once-only record is made here
    Frames(2, 1.0f / 60);         // bound, rest poses taken

    std::size_t allocations = 0;
    {
        test::AllocationCounter counter;
        for (int f = 0; f < 120; ++f) {
            for (std::size_t i = 0; i < rigs.size(); ++i) {
                Animator* a = rigs[i];
                a->SetFloat("Speed", 0.5f + 0.01f * static_cast<float>(f % 50));
                a->SetBool("Action", f % 2 == 0);
                a->SetInteger("TypeAction", f % 7);
                a->SetFloat("SwingSpeedMultiplier", 1.5f); // longer than a short string's own buffer
                if ((f + static_cast<int>(i)) % 20 == 0) a->SetTrigger("Hit");
                if (f % 30 == 0) a->ResetTrigger("Hit");
            }
            rigs[3]->SetFloat("Nope", 1); // already warned about
            scene.Frame(1.0f / 60);
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(AnimProbe::Count(), 40); // the events did fire in the window
    int chopping = 0;
    for (Animator* a : rigs)
        chopping += a->IsInState("Chop") ? 1 : 0;
    EXPECT_GT(chopping, 0);
}

} // namespace
} // namespace th::animtest
