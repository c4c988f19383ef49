#include "engine/input/Gesture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/input/GestureSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {

// What a listener saw at one report.
struct Seen {
    GestureState state;
    glm::vec2 focus;
    glm::vec2 delta;
    float scale = 1;
    float zoom = 0;
};

// Records every report of one gesture.
struct Recorder {
    explicit Recorder(Gesture& g) : gesture(g) {
        g.onStateChange.AddListener([this](Gesture& r) {
            Seen s{r.state(), r.focus(), r.focusDelta()};
            if (auto* sg = dynamic_cast<ScaleGesture*>(&r)) {
                s.scale = sg->scaleMultiplier();
                s.zoom = sg->zoomAmount();
            }
            seen.push_back(s);
        });
    }
    std::vector<GestureState> States() const {
        std::vector<GestureState> out;
        for (const Seen& s : seen)
            out.push_back(s.state);
        return out;
    }
    // The states reported since the last call.
    std::vector<GestureState> Take() {
        std::vector<GestureState> out = States();
        seen.clear();
        return out;
    }
    Gesture& gesture;
    std::vector<Seen> seen;
};

using S = GestureState;
using States = std::vector<GestureState>;

std::string Names(const States& states) {
    std::string out;
    for (GestureState s : states)
        out += std::string(out.empty() ? "" : " ") + GestureStateName(s);
    return out.empty() ? "(none)" : out;
}

// Steps input and the recogniser by hand, as the frame loop does.
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1248, 2688);
        Input::Reset();
        GestureRecognizer::Shared().Reset();
    }
    void TearDown() override {
        GestureRecognizer::Shared().Reset();
        Input::Reset();
        Screen::SetSize(1248, 2688);
    }
    static void Frame() {
        Input::BeginFrame();
        GestureRecognizer::Shared().Step();
    }
    static void Down(int f, glm::vec2 p) { Input::TouchDown(f, p); }
    static void Move(int f, glm::vec2 p) { Input::TouchMove(f, p); }
    static void Up(int f) { Input::TouchUp(f); }

    static std::unique_ptr<PanGesture> Pan(float threshold = 0) {
        auto g = std::make_unique<PanGesture>();
        g->movementThreshold = threshold;
        GestureRecognizer::Shared().Add(*g);
        return g;
    }
    static std::unique_ptr<ScaleGesture> Pinch(float threshold = 0) {
        auto g = std::make_unique<ScaleGesture>();
        g->movementThreshold = threshold;
        GestureRecognizer::Shared().Add(*g);
        return g;
    }
};

TEST_F(GestureTest, DefaultsAndZoomSpeed) {
    EXPECT_FLOAT_EQ(PanGesture().movementThreshold, 0.2f);
    EXPECT_FLOAT_EQ(ScaleGesture().movementThreshold, 0.15f);
    EXPECT_EQ(PanGesture().state(), S::Possible);
    EXPECT_FLOAT_EQ(GestureRecognizer::Shared().zoomSpeed(), 1.0f);
    Input::SetMousePresent(true);
    EXPECT_FLOAT_EQ(GestureRecognizer::Shared().zoomSpeed(), 3.0f);
    Input::Reset();
    EXPECT_FLOAT_EQ(GestureRecognizer::Shared().zoomSpeed(), 1.0f) << "a new launch has seen no mouse yet";
}

// A pan with threshold 0 begins as the finger comes down, re-enters
// Executing at each movement, stays quiet while the finger rests, and ends
// with the last movement reported first.
TEST_F(GestureTest, PanReportsItsWholeLife) {
    auto pan = Pan();
    Recorder r(*pan);
    Down(0, {500, 800});
    Frame();
    ASSERT_EQ(r.Take(), States({S::Began})) << Names(r.States());
    EXPECT_EQ(pan->focus(), glm::vec2(500, 800));
    EXPECT_EQ(pan->focusDelta(), glm::vec2(0, 0));

    Move(0, {520, 790});
    Frame();
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].state, S::Executing);
    EXPECT_EQ(r.seen[0].focus, glm::vec2(520, 790));
    EXPECT_EQ(r.seen[0].delta, glm::vec2(20, -10));
    r.Take();

    Move(0, {530, 790});
    Frame();
    EXPECT_EQ(r.seen.at(0).delta, glm::vec2(10, 0)) << "the movement since the previous report";
    r.Take();
    Frame();
    EXPECT_EQ(r.Take(), States{}) << "a finger at rest reports nothing";

    // The window moves the finger to where it comes up, in the same frame.
    Move(0, {560, 800});
    Up(0);
    Frame();
    EXPECT_EQ(r.States(), States({S::Executing, S::Ended, S::Possible})) << Names(r.States());
    EXPECT_EQ(r.seen.at(0).focus, glm::vec2(560, 800));
    EXPECT_EQ(pan->state(), S::Possible);
    r.Take();

    // The next touch starts a new pan.
    Down(1, {100, 100});
    Frame();
    EXPECT_EQ(r.Take(), States({S::Began}));
    EXPECT_EQ(pan->focus(), glm::vec2(100, 100));
}

// With a threshold the pan waits for that much travel (recogniser units,
// scaled with the screen height), and a touch lifted before fails.
TEST_F(GestureTest, PanThresholdIsTravelScaledWithTheScreen) {
    struct Case {
        int screenHeight;
        float under, over; // travel in pixels along x
    };
    // 0.2 units = 20 reference pixels: 20 on the reference screen, 10 at half height.
    for (const Case c : {Case{2688, 19, 21}, Case{1344, 9.5f, 10.5f}}) {
        SCOPED_TRACE(c.screenHeight);
        Screen::SetSize(c.screenHeight * 1248 / 2688, c.screenHeight);
        auto pan = Pan(0.2f);
        Recorder r(*pan);
        Down(0, {100, 100});
        Frame();
        Move(0, {100 + c.under, 100});
        Frame();
        EXPECT_EQ(r.Take(), States{}) << "under the threshold";
        Move(0, {100 + c.over, 100});
        Frame();
        ASSERT_EQ(r.States(), States({S::Began}));
        EXPECT_EQ(r.seen[0].delta, glm::vec2(c.over, 0)) << "nothing of the travel is lost";
        r.Take();
        Up(0);
        Frame();
        EXPECT_EQ(r.Take(), States({S::Ended, S::Possible}));

        Down(0, {100, 100});
        Frame();
        Move(0, {100 + c.under, 100});
        Frame();
        Up(0);
        Frame();
        EXPECT_EQ(r.Take(), States({S::Failed, S::Possible})) << "a tap is no pan";
        GestureRecognizer::Shared().Remove(*pan);
        Input::Reset();
    }
}

// Scale: exactly two fingers. m is this update's distance over the previous
// one; the first finger up leaves it end-pending until the second is up.
TEST_F(GestureTest, ScaleReportsItsWholeLife) {
    auto pinch = Pinch();
    Recorder r(*pinch);
    Down(0, {400, 1000});
    Frame();
    EXPECT_EQ(r.Take(), States{}) << "one finger is no pinch";
    Down(1, {500, 1000});
    Frame();
    ASSERT_EQ(r.States(), States({S::Began}));
    EXPECT_FLOAT_EQ(r.seen[0].scale, 1);
    EXPECT_EQ(r.seen[0].focus, glm::vec2(450, 1000));
    r.Take();

    Move(0, {395, 1000});
    Move(1, {505, 1000});
    Frame();
    ASSERT_EQ(r.States(), States({S::Executing}));
    EXPECT_FLOAT_EQ(r.seen[0].scale, 1.1f);
    r.Take();
    Move(0, {422.5f, 1000});
    Move(1, {477.5f, 1000});
    Frame();
    ASSERT_EQ(r.States(), States({S::Executing}));
    EXPECT_FLOAT_EQ(r.seen[0].scale, 0.5f) << "against the previous update, not the start";
    r.Take();

    // Both fingers sliding together: the focus moves, the scale stays 1.
    Move(0, {432.5f, 1100});
    Move(1, {487.5f, 1100});
    Frame();
    ASSERT_EQ(r.States(), States({S::Executing}));
    EXPECT_FLOAT_EQ(r.seen[0].scale, 1);
    EXPECT_FLOAT_EQ(r.seen[0].zoom, 0);
    EXPECT_EQ(r.seen[0].delta, glm::vec2(10, 100));
    r.Take();

    Up(0);
    Frame();
    EXPECT_EQ(r.Take(), States({S::EndPending}));
    Move(1, {600, 1200});
    Frame();
    EXPECT_EQ(r.Take(), States{}) << "the one finger left does not scale";
    Up(1);
    Frame();
    EXPECT_EQ(r.Take(), States({S::Ended, S::Possible}));
}

// zoomAmount: m*z above 1, 0 at 1, -(1/m)*z below; z is 3 with a mouse.
TEST_F(GestureTest, ZoomAmountFollowsTheMultiplierAndTheZoomSpeed) {
    struct Case {
        float from, to; // finger distance
        bool mouse;
        float zoom;
    };
    const Case cases[] = {
        {100, 110, false, 1.1f}, {100, 50, false, -2.0f}, {100, 110, true, 3.3f},
        {100, 50, true, -6.0f},  {100, 200, false, 2.0f}, {100, 100, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.mouse ? " with a mouse" : ""));
        Input::Reset();
        Input::SetMousePresent(c.mouse);
        auto pinch = Pinch();
        Recorder r(*pinch);
        Down(0, {500 - c.from / 2, 900});
        Down(1, {500 + c.from / 2, 900});
        Frame();
        r.Take();
        Move(0, {500 - c.to / 2, 900});
        Move(1, {500 + c.to / 2, 900});
        Frame();
        if (c.zoom == 0) {
            EXPECT_EQ(r.Take(), States{}) << "nothing moved, nothing to report";
            EXPECT_FLOAT_EQ(pinch->zoomAmount(), 0);
        } else {
            ASSERT_EQ(r.seen.size(), 1u);
            EXPECT_NEAR(r.seen[0].zoom, c.zoom, 1e-5f);
        }
    }
}

// Fingers that meet on one point give no update, not an infinite zoom.
TEST_F(GestureTest, ScaleIgnoresFingersOnOnePoint) {
    auto pinch = Pinch();
    Recorder r(*pinch);
    Down(0, {500, 900});
    Down(1, {600, 900});
    Frame();
    r.Take();
    Move(0, {550, 900});
    Move(1, {550, 900});
    Frame();
    EXPECT_EQ(r.Take(), States{});
    Move(0, {540, 900});
    Move(1, {560, 900});
    Frame();
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_FLOAT_EQ(r.seen[0].scale, 0.2f) << "against the last distance that was reported";
    EXPECT_TRUE(std::isfinite(r.seen[0].zoom));
}

TEST_F(GestureTest, WheelReadsAsAPinch) {
    auto pinch = Pinch();
    Recorder r(*pinch);
    Input::Scroll({300, 400}, 1);
    Frame();
    ASSERT_EQ(r.States(), States({S::Began, S::Executing})) << Names(r.States());
    EXPECT_FLOAT_EQ(r.seen[1].scale, 1.1f) << "a notch up spreads";
    EXPECT_EQ(r.seen[1].focus, glm::vec2(300, 400));
    r.Take();
    Input::Scroll({300, 400}, -2);
    Frame();
    ASSERT_EQ(r.States(), States({S::Executing}));
    EXPECT_NEAR(r.seen[0].zoom, -(1.1f * 1.1f), 1e-5f) << "two notches down pinch";
    r.Take();
    Frame();
    EXPECT_EQ(r.Take(), States({S::Ended, S::Possible})) << "the first frame without a turn ends it";

    // A pan does not take the wheel.
    auto pan = Pan();
    Recorder rp(*pan);
    Input::Scroll({300, 400}, 1);
    Frame();
    EXPECT_EQ(rp.Take(), States{});
}

// Adding twice changes nothing; a removed gesture reports nothing, and comes
// back fresh when added again.
TEST_F(GestureTest, AddAndRemove) {
    GestureRecognizer& rec = GestureRecognizer::Shared();
    PanGesture pan;
    pan.movementThreshold = 0;
    Recorder r(pan);
    EXPECT_FALSE(rec.Contains(pan));
    rec.Add(pan);
    rec.Add(pan);
    EXPECT_TRUE(rec.Contains(pan));
    EXPECT_EQ(rec.gestures().size(), 1u);
    Down(0, {10, 10});
    Frame();
    EXPECT_EQ(r.Take(), States({S::Began})) << "one report, not one per Add";

    rec.Remove(pan);
    EXPECT_FALSE(rec.Contains(pan));
    EXPECT_EQ(pan.state(), S::Possible) << "removed without a report";
    EXPECT_EQ(r.Take(), States{});
    Move(0, {50, 10});
    Frame();
    Up(0);
    Frame();
    EXPECT_EQ(r.Take(), States{}) << "no Executing, no Ended for the drag it had";
    rec.Remove(pan); // twice: nothing

    rec.Add(pan);
    Down(0, {70, 10});
    Frame();
    EXPECT_EQ(r.Take(), States({S::Began}));
    EXPECT_EQ(pan.focus(), glm::vec2(70, 10));
}

// A gesture destroyed while added leaves the recogniser.
TEST_F(GestureTest, DestroyedGestureLeaves) {
    auto pan = Pan();
    const Gesture* raw = pan.get();
    pan.reset();
    for (const Gesture* g : GestureRecognizer::Shared().gestures())
        EXPECT_NE(g, raw);
    Down(0, {10, 10});
    Frame(); // would touch freed memory
}

// A listener may remove gestures during the step, its own or a later one.
TEST_F(GestureTest, RemovedDuringTheStepReportsNoMore) {
    GestureRecognizer& rec = GestureRecognizer::Shared();
    auto first = Pan();
    first->allowSimultaneous = true;
    auto second = Pan();
    Recorder r2(*second);
    first->onStateChange.AddListener([&](Gesture& g) {
        if (g.state() == S::Began) {
            rec.Remove(*second);
            rec.Remove(g);
        }
    });
    Down(0, {10, 10});
    Frame();
    EXPECT_EQ(r2.Take(), States{});
    EXPECT_FALSE(rec.Contains(*first));
    EXPECT_FALSE(rec.Contains(*second));
    EXPECT_TRUE(rec.gestures().empty()) << "the holes are closed after the step";
}

// Touches that begin on an interactable widget stay with the widget; one
// that a widget takes later is given up.
TEST_F(GestureTest, ClaimedTouchesAreIgnored) {
    auto pan = Pan();
    auto pinch = Pinch();
    pinch->allowSimultaneous = true;
    Recorder rp(*pan), rs(*pinch);
    Down(3, {10, 10});
    Input::BeginFrame();
    Input::ClaimTouch(3); // as the user interface does, before the recogniser steps
    GestureRecognizer::Shared().Step();
    EXPECT_EQ(rp.Take(), States{});
    Move(3, {80, 10});
    Frame();
    EXPECT_EQ(rp.Take(), States{}) << "not even once it moves";
    Down(4, {200, 10});
    Frame();
    EXPECT_EQ(rp.Take(), States({S::Began})) << "another finger is free";
    EXPECT_EQ(rs.Take(), States{}) << "a claimed finger does not make a pinch";
    EXPECT_EQ(pan->focus(), glm::vec2(200, 10));

    Input::ClaimTouch(4);
    Move(4, {250, 10});
    Frame();
    EXPECT_EQ(rp.Take(), States({S::Ended, S::Possible})) << "a touch taken by a widget ends the pan";
}

// Two gestures run together only when one of them allows it; the later one
// fails otherwise.
TEST_F(GestureTest, SimultaneousRunning) {
    struct Case {
        bool firstAllows, secondAllows;
        States second;
    };
    const Case cases[] = {
        {false, false, {S::Failed, S::Possible}},
        {true, false, {S::Began}},
        {false, true, {S::Began}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstAllows << " " << c.secondAllows);
        Input::Reset();
        GestureRecognizer::Shared().Reset();
        auto first = Pan();
        first->allowSimultaneous = c.firstAllows;
        auto second = Pinch();
        second->allowSimultaneous = c.secondAllows;
        Recorder r1(*first), r2(*second);
        Down(0, {100, 100});
        Frame();
        Down(1, {300, 100});
        Frame();
        EXPECT_EQ(r1.Take(), States({S::Began}));
        EXPECT_EQ(r2.Take(), c.second) << Names(r2.States());
    }
}

// The recogniser steps from the scene's frame, before any frame update.
TEST_F(GestureTest, SteppedByTheSceneBeforeUpdate) {
    struct Reader : Component {
        Gesture* g = nullptr;
        GestureState seenInUpdate = GestureState::Possible;
        void Update() override { seenInUpdate = g->state(); }
    };
    Scene scene;
    scene.AddSystem(std::make_unique<InputSystem>());
    auto pan = Pan();
    EXPECT_NE(scene.GetSystem<GestureSystem>(), nullptr) << "the first Add puts the stepping into the scene";
    auto* reader = scene.CreateObject("R")->AddComponent<Reader>();
    reader->g = pan.get();
    Down(0, {10, 10});
    scene.Frame(1.0f / 60.0f);
    EXPECT_EQ(reader->seenInUpdate, S::Began);
    // One step a frame, however many gestures were added: a second stepping
    // would report the same movement twice.
    auto again = Pan();
    again->allowSimultaneous = true;
    Recorder r(*pan);
    Move(0, {30, 10});
    scene.Frame(1.0f / 60.0f);
    EXPECT_EQ(r.Take(), States({S::Executing}));
}

} // namespace
} // namespace th
