#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimFixture.h"

namespace th::animtest {
namespace {

using Calls = std::vector<std::string>;

class EventTest : public AnimTest {
protected:
    // A clip of `length` seconds with the given events; one state playing it.
    Animator* Rig(const std::string& events, bool loop, float length = 1) {
        const std::string id = std::to_string(++rigs_);
        LoadJson<AnimationClip>("Clip" + id, R"({"type": "AnimationClip", "length": )" + std::to_string(length) +
                                                 R"(, "events": [)" + events + "]}");
        auto* ctl = LoadJson<AnimatorController>("Ctl" + id, R"({"type": "AnimatorController",
                "parameters": [ { "name": "Go", "type": "Trigger" } ],
                "states": [ { "name": "Play", "clip": "mem/Clip)" +
                                                                 id + R"(", "loop": )" + (loop ? "true" : "false") +
                                                                 R"( }, { "name": "Gone" } ],
                "transitions": [ { "from": "Play", "to": "Gone", "conditions": [ { "parameter": "Go" } ] } ] })");
        Animator* a = MakeRig(ctl);
        a->object().AddComponent<AnimProbe>();
        return a;
    }
    int rigs_ = 0;
};

// Small steps across an event fire it once; the first step of a state
// fires its events at 0; an event at the very end of a clip that does not
// loop fires once when the end is reached.
TEST_F(EventTest, FiresOncePerCrossing) {
    Animator* a = Rig(R"({"time": 0, "operation": "A"}, {"time": 0.35, "operation": "B"},
                        {"time": 1, "operation": "C"})",
                      false);
    a->Step(0.125f); // [0, 0.125)
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A"}));
    a->Step(0.125f);
    a->Step(0.125f); // [0.25, 0.375)
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A", "B"}));
    for (int i = 0; i < 4; ++i)
        a->Step(0.125f);
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A", "B"}));
    a->Step(0.125f); // reaches the end exactly
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A", "B", "C"}));
    a->Step(0.5f); // held at its end: nothing more
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A", "B", "C"}));
    a->Step(0); // nor when time stands still
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A", "B", "C"}));
}

// In a looping clip an event fires once per loop, also when one step covers
// several loops, in time order.
TEST_F(EventTest, FiresOncePerLoopAndInOrderOnABigStep) {
    Animator* a = Rig(R"({"time": 0.6, "operation": "B"}, {"time": 0.2, "operation": "A"},
                        {"time": 0, "operation": "C"})",
                      true);
    for (int i = 0; i < 12; ++i) // 3 s in steps of 0.25: [0, 3) seen
        a->Step(0.25f);
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"C", "A", "B", "C", "A", "B", "C", "A", "B"}));
    AnimProbe::Calls().clear();
    a->Step(0.5f); // [3, 3.5)
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"C", "A"}));
    AnimProbe::Calls().clear();
    a->Step(1.9f); // [3.5, 5.4)
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"B", "C", "A", "B", "C", "A"}));

    Animator* once = Rig(R"({"time": 0.5, "operation": "B"}, {"time": 0.25, "operation": "A"},
                           {"time": 0.75, "operation": "C"})",
                         false);
    AnimProbe::Calls().clear();
    once->Step(0.9f);
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A", "B", "C"}));
}

// The event reaches every component of the animator's own object that has
// the operation (in component order) and none on its children.
TEST_F(EventTest, CallsTheOperationOnTheAnimatorsObject) {
    Animator* a = Rig(R"({"time": 0.5, "operation": "Step"})", false);
    a->object().AddComponent<AnimProbeTwin>();
    a->transform().Find("Body")->object().AddComponent<AnimProbe>();
    Frames(6);
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"Rig.Step", "Rig.Twin.Step"}));
}

// An operation no component has is reported once, naming the clip, the
// event and the object; the others still run.
TEST_F(EventTest, UnknownOperationIsReportedOnce) {
    LogCapture log;
    Rig(R"({"time": 0.1, "operation": "Chop"}, {"time": 0.2, "operation": "A"})", true, 0.5f);
    Frames(13);
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"A", "A", "A"}));
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.Entries()[0].text,
              "mem/Clip1.json: events[0] \"Chop\" at 0.1 s: no component on Rig has that operation");
}

// An event may set a trigger (the state changes at the end of the same step,
// after the other events the step crossed) or destroy its own object (the
// step stops there).
TEST_F(EventTest, EventsMayChangeTheStateOrDestroyTheObject) {
    Animator* a = Rig(R"({"time": 0.2, "operation": "Kick"}, {"time": 0.3, "operation": "B"})", false);
    a->Step(0.5f);
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"Kick", "B"}));
    EXPECT_EQ(a->currentState(), "Gone");
    EXPECT_FALSE(a->GetBool("Go"));

    AnimProbe::Calls().clear();
    Animator* b = Rig(R"({"time": 0.2, "operation": "Vanish"}, {"time": 0.3, "operation": "B"})", false);
    const Ref<Animator> alive(b);
    b->Step(0.5f);
    EXPECT_FALSE(alive);
    EXPECT_EQ(AnimProbe::Calls(), (Calls{"Vanish"}));
}

} // namespace
} // namespace th::animtest
