#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AnimFixture.h"

namespace th::animtest {
namespace {

// One transition A -> B guarded by one condition on parameter "P".
std::string OneCondition(const char* type, const char* mode, float threshold) {
    return std::string(R"({"type": "AnimatorController",
        "parameters": [ { "name": "P", "type": ")") +
           type + R"(" } ],
        "states": [ { "name": "A" }, { "name": "B" } ],
        "transitions": [ { "from": "A", "to": "B",
            "conditions": [ { "parameter": "P", "mode": ")" +
           mode + R"(", "threshold": )" + std::to_string(threshold) + R"( } ] } ] })";
}

// Each kind of parameter with each test it allows, on both sides of it.
TEST_F(AnimTest, ConditionsFollowTheParameters) {
    struct Case {
        const char* type;
        const char* mode;
        float threshold;
        float value; // set through the setter of the type (bools: != 0)
        bool moves;
    };
    const Case cases[] = {
        {"Trigger", "If", 0, 1, true},
        {"Trigger", "If", 0, 0, false},
        {"Bool", "If", 0, 1, true},
        {"Bool", "If", 0, 0, false},
        {"Bool", "IfNot", 0, 0, true},
        {"Bool", "IfNot", 0, 1, false},
        {"Bool", "Equals", 1, 1, true},
        {"Bool", "Equals", 0, 1, false},
        {"Bool", "NotEqual", 1, 0, true},
        {"Int", "Equals", 2, 2, true},
        {"Int", "Equals", 2, 3, false},
        {"Int", "NotEqual", 2, 3, true},
        {"Int", "Greater", 2, 3, true},
        {"Int", "Greater", 2, 2, false},
        {"Int", "Less", 2, 1, true},
        {"Int", "Less", 2, 2, false},
        {"Float", "Greater", 0.5f, 0.6f, true},
        {"Float", "Greater", 0.5f, 0.5f, false},
        {"Float", "Less", 0.5f, 0.4f, true},
        {"Float", "Less", 0.5f, 0.5f, false},
        {"Float", "Equals", 0.25f, 0.25f, true},
        {"Float", "NotEqual", 0.25f, 0.25f, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.type) + " " + c.mode + " " + std::to_string(c.threshold) + " with " + std::to_string(c.value);
        auto* ctl =
            LoadJson<AnimatorController>("Cond" + std::to_string(n++), OneCondition(c.type, c.mode, c.threshold));
        ASSERT_NE(ctl, nullptr);
        Animator* a = MakeRig(ctl);
        const std::string type = c.type;
        if (type == "Trigger") {
            if (c.value != 0) a->SetTrigger("P");
        } else if (type == "Bool") {
            a->SetBool("P", c.value != 0);
        } else if (type == "Int") {
            a->SetInteger("P", static_cast<int>(c.value));
        } else {
            a->SetFloat("P", c.value);
        }
        Frames(1);
        EXPECT_EQ(a->currentState(), c.moves ? "B" : "A") << label;
        scene.DestroyImmediate(&a->object());
    }
}

// The values read back as set; defaults come from the controller.
TEST_F(AnimTest, ParametersStartAtTheirDefaultsAndReadBack) {
    auto* ctl = LoadJson<AnimatorController>("Params", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Speed", "type": "Float", "defaultFloat": 1.5 },
                        { "name": "Kind", "type": "Int", "defaultInt": 3 },
                        { "name": "Action", "type": "Bool", "defaultBool": true },
                        { "name": "Go", "type": "Trigger" } ],
        "states": [ { "name": "A" } ] })");
    Animator* a = MakeRig(ctl);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(a->GetInteger("Kind"), 3);
    EXPECT_TRUE(a->GetBool("Action"));
    EXPECT_FALSE(a->GetBool("Go"));
    a->SetFloat("Speed", 0.25f);
    a->SetInteger("Kind", -2);
    a->SetBool("Action", false);
    a->SetTrigger("Go");
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.25f);
    EXPECT_EQ(a->GetInteger("Kind"), -2);
    EXPECT_FALSE(a->GetBool("Action"));
    EXPECT_TRUE(a->GetBool("Go"));
    a->ResetTrigger("Go");
    EXPECT_FALSE(a->GetBool("Go"));
    EXPECT_TRUE(a->HasParameter("Kind"));
    EXPECT_FALSE(a->HasParameter("kind"));
}

// A -> B and B -> A both on the same trigger: set once, it takes one of them.
TEST_F(AnimTest, TriggerIsConsumedByTheTransitionItFires) {
    auto* ctl = LoadJson<AnimatorController>("PingPong", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Go", "type": "Trigger" } ],
        "states": [ { "name": "A" }, { "name": "B" } ],
        "transitions": [
            { "from": "A", "to": "B", "conditions": [ { "parameter": "Go" } ] },
            { "from": "B", "to": "A", "conditions": [ { "parameter": "Go" } ] } ] })");
    Animator* a = MakeRig(ctl);
    a->SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(a->currentState(), "B");
    EXPECT_FALSE(a->GetBool("Go"));
    Frames(3);
    EXPECT_EQ(a->currentState(), "B");
    a->SetTrigger("Go");
    a->SetTrigger("Go"); // a trigger is set or not: twice is once
    Frames(3);
    EXPECT_EQ(a->currentState(), "A");
}

// A trigger no transition of the playing state listens to waits, set, until
// one does.
TEST_F(AnimTest, UnusedTriggerWaitsForAStateThatTakesIt) {
    auto* ctl = LoadJson<AnimatorController>("Waits", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Go", "type": "Trigger" }, { "name": "Ready", "type": "Bool" } ],
        "states": [ { "name": "A" }, { "name": "B" }, { "name": "C" } ],
        "transitions": [
            { "from": "A", "to": "B", "conditions": [ { "parameter": "Ready" } ] },
            { "from": "B", "to": "C", "conditions": [ { "parameter": "Go" } ] } ] })");
    Animator* a = MakeRig(ctl);
    a->SetTrigger("Go");
    Frames(2);
    EXPECT_EQ(a->currentState(), "A");
    EXPECT_TRUE(a->GetBool("Go"));
    a->SetBool("Ready", true);
    Frames(1);
    EXPECT_EQ(a->currentState(), "B");
    Frames(1);
    EXPECT_EQ(a->currentState(), "C");
}

// Exit times are normalised: in a one-second clip 0.5 is half a second; a
// looping state checks its condition at that point of each loop.
TEST_F(AnimTest, ExitTimeWaitsForItsPointOfTheClip) {
    LoadJson<AnimationClip>("Second", R"({"type": "AnimationClip", "length": 1})");
    auto* ctl = LoadJson<AnimatorController>("Exit", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Ready", "type": "Bool" } ],
        "states": [ { "name": "Once", "clip": "mem/Second", "loop": false },
                    { "name": "Loop", "clip": "mem/Second" }, { "name": "End" } ],
        "transitions": [
            { "from": "Once", "to": "Loop", "hasExitTime": true, "exitTime": 0.5 },
            { "from": "Loop", "to": "End", "hasExitTime": true, "exitTime": 0.5,
              "conditions": [ { "parameter": "Ready" } ] } ] })");
    Animator* a = MakeRig(ctl);
    Frames(4); // 0.4 s
    EXPECT_EQ(a->currentState(), "Once");
    Frames(1); // 0.5 s
    EXPECT_EQ(a->currentState(), "Loop");
    Frames(7); // 0.7 of the loop: past the exit point, condition not yet met
    EXPECT_EQ(a->currentState(), "Loop");
    a->SetBool("Ready", true);
    Frames(7); // 1.4: the exit point of the second loop is not reached yet
    EXPECT_EQ(a->currentState(), "Loop");
    EXPECT_NEAR(a->normalizedTime(), 1.4f, 1e-4f);
    Frames(2);
    EXPECT_EQ(a->currentState(), "End");
}

// Transitions from any state leave whatever plays, but restart their own
// state only when allowed to.
TEST_F(AnimTest, AnyStateTransitionsLeaveEveryState) {
    LoadJson<AnimationClip>("Second", R"({"type": "AnimationClip", "length": 1})");
    auto* ctl = LoadJson<AnimatorController>("Any", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Die", "type": "Trigger" }, { "name": "Flash", "type": "Trigger" },
                        { "name": "Next", "type": "Trigger" } ],
        "states": [ { "name": "A", "clip": "mem/Second" }, { "name": "B", "clip": "mem/Second" },
                    { "name": "Dead", "clip": "mem/Second" }, { "name": "Flash", "clip": "mem/Second" } ],
        "transitions": [
            { "from": "A", "to": "B", "conditions": [ { "parameter": "Next" } ] },
            { "from": "Any State", "to": "Dead", "conditions": [ { "parameter": "Die" } ] },
            { "from": "Any State", "to": "Flash", "conditions": [ { "parameter": "Flash" } ],
              "canTransitionToSelf": true } ] })");
    for (const bool fromB : {false, true}) {
        Animator* a = MakeRig(ctl);
        if (fromB) a->SetTrigger("Next");
        Frames(1);
        EXPECT_EQ(a->currentState(), fromB ? "B" : "A");
        a->SetTrigger("Die");
        Frames(1);
        EXPECT_EQ(a->currentState(), "Dead");
        Frames(3);
        a->SetTrigger("Die"); // not to itself: it keeps playing and the trigger waits
        Frames(1);
        EXPECT_EQ(a->currentState(), "Dead");
        EXPECT_GT(a->normalizedTime(), 0.35f);
        EXPECT_TRUE(a->GetBool("Die"));
        scene.DestroyImmediate(&a->object());
    }
    Animator* a = MakeRig(ctl);
    a->SetTrigger("Flash");
    Frames(4);
    EXPECT_EQ(a->currentState(), "Flash");
    EXPECT_NEAR(a->normalizedTime(), 0.3f, 1e-4f);
    a->SetTrigger("Flash"); // may restart itself
    Frames(1);
    EXPECT_EQ(a->currentState(), "Flash");
    EXPECT_NEAR(a->normalizedTime(), 0.0f, 1e-4f);
}

// A state's rate is its speed times its speed parameter times the animator's.
TEST_F(AnimTest, SpeedParameterScalesTheState) {
    LoadJson<AnimationClip>("Second", R"({"type": "AnimationClip", "length": 1})");
    auto* ctl = LoadJson<AnimatorController>("Rate", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Speed", "type": "Float", "defaultFloat": 1 } ],
        "states": [ { "name": "Swing", "clip": "mem/Second", "speed": 2, "speedParameter": "Speed" } ] })");
    Animator* a = MakeRig(ctl);
    Frames(1);
    EXPECT_NEAR(a->normalizedTime(), 0.2f, 1e-5f);
    a->SetFloat("Speed", 1.5f);
    Frames(1);
    EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-5f);
    a->speed = 0.5f;
    Frames(1);
    EXPECT_NEAR(a->normalizedTime(), 0.65f, 1e-5f);
    a->SetFloat("Speed", 0); // holds
    Frames(2);
    EXPECT_NEAR(a->normalizedTime(), 0.65f, 1e-5f);
    Time::SetTimeScale(0); // game time stopped: so is the animator
    a->SetFloat("Speed", 1);
    Frames(2);
    EXPECT_NEAR(a->normalizedTime(), 0.65f, 1e-5f);
}

// Speeds from data that overflow a step hold the pose instead of breaking it.
TEST_F(AnimTest, AbsurdSpeedsHold) {
    LoadJson<AnimationClip>("Tiny", R"({"type": "AnimationClip", "length": 0.001, "curves": [
        { "path": "Body", "property": "LocalPosition", "keys": [
            { "time": 0, "value": [0, 0, 0] }, { "time": 0.001, "value": [1, 0, 0] } ] } ] })");
    auto* ctl = LoadJson<AnimatorController>("Fast", R"({"type": "AnimatorController",
        "states": [ { "name": "A", "clip": "mem/Tiny", "speed": 3e38 } ] })");
    Animator* a = MakeRig(ctl);
    a->speed = 1e10f;
    for (int i = 0; i < 5; ++i)
        a->Step(0.25f);
    const glm::vec3 p = a->transform().Find("Body")->localPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(a->normalizedTime()));
    a->speed = 1;
    ctl->states[0].speed = 1e30f;
    for (int i = 0; i < 3000; ++i) // a million loops a step, for long
        a->Step(0.25f);
    EXPECT_TRUE(std::isfinite(a->normalizedTime()));
    EXPECT_TRUE(std::isfinite(a->transform().Find("Body")->localPosition().x));
}

// A name the controller lacks, or of another type, is warned about once and
// changes nothing; so is a missing state.
TEST_F(AnimTest, UnknownNamesWarnOnceAndChangeNothing) {
    auto* ctl = LoadJson<AnimatorController>("Names", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Action", "type": "Bool" }, { "name": "Go", "type": "Trigger" } ],
        "states": [ { "name": "A" }, { "name": "B" } ],
        "transitions": [ { "from": "A", "to": "B", "conditions": [ { "parameter": "Go" } ] } ] })");
    Animator* a = MakeRig(ctl);
    Animator* b = MakeRig(ctl, "Other");
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        a->SetFloat("Sped", 2);
        b->SetFloat("Sped", 2); // the same mistake on another copy: already said
        a->SetFloat("Action", 1);
        a->SetBool("Go", true);
        Frames(1);
    }
    EXPECT_FALSE(a->Play("Nowhere"));
    EXPECT_FALSE(a->Play("Nowhere"));
    EXPECT_EQ(a->currentState(), "A"); // "Go" was not set through SetBool
    EXPECT_FALSE(a->GetBool("Action"));
    ASSERT_EQ(log.Count(LogLevel::Warning), 4u);
    EXPECT_EQ(log.Entries()[0].text, "Rig/Animator: no parameter \"Sped\" in mem/Names.json");
    EXPECT_EQ(log.Entries()[1].text, "Rig/Animator: parameter \"Action\" of mem/Names.json is a bool, not a float");
    EXPECT_EQ(log.Entries()[2].text, "Rig/Animator: parameter \"Go\" of mem/Names.json is a trigger, not a bool");
    EXPECT_EQ(log.Entries()[3].text, "Rig/Animator: no state \"Nowhere\" in mem/Names.json");
}

// A controller's mistakes are reported once, with the file and field, and
// the broken transitions are left out.
TEST_F(AnimTest, BadControllerIsReportedAndTheRestRuns) {
    LogCapture log;
    auto* ctl = LoadJson<AnimatorController>("Bad", R"({"type": "AnimatorController",
        "parameters": [ { "name": "Go", "type": "Trigger" }, { "name": "Level", "type": "Int" } ],
        "states": [ { "name": "A", "speedParameter": "Level" }, { "name": "B" } ],
        "defaultState": "Start",
        "transitions": [
            { "from": "A", "to": "Bee", "conditions": [ { "parameter": "Go" } ] },
            { "from": "A", "to": "B", "conditions": [ { "parameter": "Level", "mode": "If" } ] },
            { "from": "A", "to": "B" },
            { "from": "A", "to": "B", "conditions": [ { "parameter": "Go" } ] } ] })");
    Animator* a = MakeRig(ctl);
    Animator* b = MakeRig(ctl, "Other");
    EXPECT_EQ(a->currentState(), "A");
    EXPECT_TRUE(log.Contains("mem/Bad.json: states[0]/speedParameter: expected a float parameter, got \"Level\"; "
                             "the state plays at its speed",
                             LogLevel::Error));
    EXPECT_TRUE(log.Contains("mem/Bad.json: defaultState: expected a state of the controller, got \"Start\"; the first "
                             "state is used",
                             LogLevel::Error));
    EXPECT_TRUE(log.Contains("mem/Bad.json: transitions[0]/to: expected a state of the controller, got \"Bee\"",
                             LogLevel::Error));
    EXPECT_TRUE(log.Contains("mem/Bad.json: transitions[1]/conditions[0]/mode: expected a test that fits an int, got "
                             "\"If\"",
                             LogLevel::Error));
    EXPECT_TRUE(log.Contains("mem/Bad.json: transitions[2]: expected conditions or an exit time, got neither",
                             LogLevel::Error));
    const std::size_t errors = log.Count(LogLevel::Error);
    Frames(2);
    EXPECT_EQ(a->currentState(), "A"); // the unconditional transition was left out
    a->SetTrigger("Go");
    b->SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(a->currentState(), "B");
    EXPECT_EQ(b->currentState(), "B");
    EXPECT_EQ(log.Count(LogLevel::Error), errors); // checked once for both animators
}

} // namespace
} // namespace th::animtest
