/*
 * Feeds raw touch, key and wheel events into Input and checks what a frame makes of them. Events
 * given between two frames become visible at the next Input::BeginFrame, so the tests follow one
 * order: send events, call BeginFrame, then read the touches, keys or scroll. That input state is
 * shared by the whole process, which is why the fixture resets it around each test and the tables
 * reset it again before each case. The touch and key tables hold one entry per frame, so a case
 * reads as a timeline.
 */
#include "engine/input/Input.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace th {
namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }

    // Searches by finger id, since an index into the touch list is no finger id. Returns null when
    // the finger has no touch this frame. The tests look the finger up again after each BeginFrame
    // instead of keeping the pointer.
    static const Touch* Find(int finger) {
        for (const Touch& t : Input::touches()) {
            if (t.fingerId == finger) return &t;
        }
        return nullptr;
    }
};

// ------------------------------------------------------------------ touches

// One raw event for finger 0.
struct Ev {
    enum Kind { Down, Move, Up } kind;
    // The default lets an Up be written without a position; the loop below reads it for Down and
    // Move only.
    glm::vec2 at{0};
};

// The events fed before one frame, and what finger 0 looks like in it.
struct Step {
    std::vector<Ev> events;
    std::optional<TouchPhase> phase; // nullopt: no touch for finger 0
    // When left out, the position is not checked, as for frames where no touch is expected.
    std::optional<glm::vec2> position = std::nullopt;
};

struct TouchCase {
    const char* name;
    std::vector<Step> steps;
};

// Turns a missing touch into text too, so that "no touch" and a wrong phase go through the same
// comparison and print readably.
const char* PhaseName(std::optional<TouchPhase> p) {
    return p ? Input::PhaseName(*p) : "none";
}

// A touch shows one phase per frame, so what does not fit waits for the next. With Up and Down at
// (50, 60) in one frame, that frame shows Ended at the old (0, 0) and the next shows Began at (50,
// 60). In the same way a Down and Up fed together take two frames, Began and then Ended, before
// the touch is gone.
TEST_F(InputTest, TouchPhasesAcrossFrames) {
    const std::vector<TouchCase> cases = {
        {"down, hold, move, up",
         {{{{Ev::Down, {10, 20}}}, TouchPhase::Began, glm::vec2{10, 20}},
          {{}, TouchPhase::Stationary, glm::vec2{10, 20}},
          {{{Ev::Move, {15, 25}}}, TouchPhase::Moved, glm::vec2{15, 25}},
          {{{Ev::Up}}, TouchPhase::Ended, glm::vec2{15, 25}},
          {{}, std::nullopt}}},
        {"down and up in one frame still shows Began, then Ended",
         {{{{Ev::Down, {1, 2}}, {Ev::Up}}, TouchPhase::Began, glm::vec2{1, 2}},
          {{}, TouchPhase::Ended, glm::vec2{1, 2}},
          {{}, std::nullopt}}},
        {"a move in the frame it began keeps Began",
         {{{{Ev::Down, {0, 0}}, {Ev::Move, {5, 6}}}, TouchPhase::Began, glm::vec2{5, 6}},
          {{}, TouchPhase::Stationary, glm::vec2{5, 6}}}},
        {"move and up in one frame end at the moved position",
         {{{{Ev::Down, {0, 0}}}, TouchPhase::Began},
          {{{Ev::Move, {7, 8}}, {Ev::Up}}, TouchPhase::Ended, glm::vec2{7, 8}},
          {{}, std::nullopt}}},
        {"up and down again in one frame: the old touch ends before the new begins",
         {{{{Ev::Down, {0, 0}}}, TouchPhase::Began},
          {{{Ev::Up}, {Ev::Down, {50, 60}}}, TouchPhase::Ended, glm::vec2{0, 0}},
          {{}, TouchPhase::Began, glm::vec2{50, 60}},
          {{}, TouchPhase::Stationary}}},
        {"a second down without an up ends the first touch",
         {{{{Ev::Down, {0, 0}}}, TouchPhase::Began},
          {{}, TouchPhase::Stationary},
          {{{Ev::Down, {9, 9}}}, TouchPhase::Ended, glm::vec2{0, 0}},
          {{}, TouchPhase::Began, glm::vec2{9, 9}}}},
        {"moves and ups of an absent finger are ignored",
         {{{{Ev::Move, {3, 3}}, {Ev::Up}}, std::nullopt}, {{}, std::nullopt}}},
        {"a move after the up in the same frame is ignored",
         {{{{Ev::Down, {0, 0}}}, TouchPhase::Began},
          {{{Ev::Up}, {Ev::Move, {4, 4}}}, TouchPhase::Ended, glm::vec2{0, 0}},
          {{}, std::nullopt}}},
    };
    for (const TouchCase& c : cases) {
        // Some cases finish with the finger still down; without the reset, the next case's Down
        // would first end that old touch.
        Input::Reset();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            for (const Ev& e : step.events) {
                if (e.kind == Ev::Down)
                    Input::TouchDown(0, e.at);
                else if (e.kind == Ev::Move)
                    Input::TouchMove(0, e.at);
                else
                    Input::TouchUp(0);
            }
            // One BeginFrame per step, also for steps without events: those are the frames in
            // which a touch goes Stationary or disappears.
            Input::BeginFrame();
            const Touch* t = Find(0);
            const std::optional<TouchPhase> got = t ? std::optional<TouchPhase>(t->phase) : std::nullopt;
            EXPECT_STREQ(PhaseName(got), PhaseName(step.phase)) << c.name << ", frame " << i;
            // A missing touch was already compared as "none" above, and there is no position to
            // read from it.
            if (t && step.position) {
                EXPECT_EQ(t->position, *step.position) << c.name << ", frame " << i;
            }
        }
    }
}

// Several moves in one frame add up to one delta: from (100, 100) by way of (110, 100) to (130,
// 90) gives (30, -10), not the (20, -10) of the last move alone.
TEST_F(InputTest, DeltaIsSinceThePreviousFrameAndStartStays) {
    Input::TouchDown(2, {100, 100});
    Input::BeginFrame();
    Input::TouchMove(2, {110, 100});
    Input::TouchMove(2, {130, 90});
    Input::BeginFrame();
    const Touch* t = Find(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->deltaPosition, glm::vec2(30, -10));
    EXPECT_EQ(t->startPosition, glm::vec2(100, 100));
    // A frame without a move must clear the delta, or a resting finger would seem to keep sliding.
    Input::BeginFrame();
    EXPECT_EQ(Find(2)->deltaPosition, glm::vec2(0, 0));
    EXPECT_EQ(Find(2)->phase, TouchPhase::Stationary);
}

TEST_F(InputTest, FingersAreIndependent) {
    Input::TouchDown(0, {0, 0});
    Input::TouchDown(1, {10, 0});
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

    Input::TouchUp(0);
    Input::TouchMove(1, {20, 0});
    Input::BeginFrame();
    // An ended touch stays in the list for this one frame, so readers get to see Ended.
    EXPECT_EQ(Find(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(Find(1)->phase, TouchPhase::Moved);

    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    // With finger 0 gone, finger 1 has moved to index 0: indices shift while finger ids stay.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

// The claim has to outlast the Up by one frame, because the touch is still listed as Ended there
// and a reader must be able to tell that it was claimed.
TEST_F(InputTest, ClaimLastsUntilTheTouchIsGone) {
    Input::TouchDown(4, {0, 0});
    Input::BeginFrame();
    Input::ClaimTouch(4);
    EXPECT_TRUE(Input::IsClaimed(4));

    Input::TouchUp(4);
    Input::BeginFrame();
    EXPECT_TRUE(Input::IsClaimed(4)) << "still claimed in the frame it ends";
    Input::BeginFrame();
    EXPECT_FALSE(Input::IsClaimed(4));

    // The finger's next touch starts unclaimed.
    Input::TouchDown(4, {5, 5});
    Input::BeginFrame();
    EXPECT_FALSE(Input::IsClaimed(4));
}

// A claim sticks only to a touch that exists. If it were remembered for the finger id, the
// finger's next touch would begin already claimed.
TEST_F(InputTest, ClaimingAnAbsentFingerDoesNotSwallowItsNextTouch) {
    Input::ClaimTouch(7);
    EXPECT_FALSE(Input::IsClaimed(7));
    Input::TouchDown(7, {0, 0});
    Input::BeginFrame();
    EXPECT_FALSE(Input::IsClaimed(7));
}

// --------------------------------------------------------------------- keys

struct KeyStep {
    std::string events; // 'd' press, 'u' release, in order, before the frame
    // Expected results of GetKeyDown, GetKey and GetKeyUp, in that order.
    bool down, held, up;
};

// Unlike a touch, a key can report a press and a release in the same frame. Held is the state
// after the last event: "du" gives down and up but not held, while "ud" on a held key gives all
// three.
TEST_F(InputTest, KeyStatesAcrossFrames) {
    const std::vector<std::pair<const char*, std::vector<KeyStep>>> cases = {
        {"press, hold, release",
         {{"d", true, true, false}, {"", false, true, false}, {"u", false, false, true}, {"", false, false, false}}},
        {"press and release in one frame", {{"du", true, false, true}, {"", false, false, false}}},
        {"release and press again in one frame while held",
         {{"d", true, true, false}, {"ud", true, true, true}, {"", false, true, false}}},
        {"a repeated press while held is no new press", {{"d", true, true, false}, {"d", false, true, false}}},
        {"a release of a key not held is ignored", {{"u", false, false, false}}},
    };
    for (const auto& [name, steps] : cases) {
        // Several cases end with the key held, which would turn the next case's press into a mere
        // repeat.
        Input::Reset();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            for (char e : steps[i].events) {
                if (e == 'd')
                    Input::KeyDown(Key::Space);
                else
                    Input::KeyUp(Key::Space);
            }
            Input::BeginFrame();
            EXPECT_EQ(Input::GetKeyDown(Key::Space), steps[i].down) << name << ", frame " << i;
            EXPECT_EQ(Input::GetKey(Key::Space), steps[i].held) << name << ", frame " << i;
            EXPECT_EQ(Input::GetKeyUp(Key::Space), steps[i].up) << name << ", frame " << i;
        }
    }
}

TEST_F(InputTest, KeysAreIndependentAndUnknownIsIgnored) {
    Input::KeyDown(Key::A);
    // A press of Unknown is dropped, so it never reads as held or newly pressed.
    Input::KeyDown(Key::Unknown);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKey(Key::A));
    EXPECT_FALSE(Input::GetKey(Key::B));
    EXPECT_FALSE(Input::GetKey(Key::Unknown));
    EXPECT_FALSE(Input::GetKeyDown(Key::Unknown));
}

// Names are matched without regard to case and some keys have a second name, such as "return" for
// Enter. Text that names no key, the empty string included, gives Unknown.
TEST_F(InputTest, KeyNames) {
    EXPECT_EQ(Input::KeyFromName("space"), Key::Space);
    EXPECT_EQ(Input::KeyFromName("SPACE"), Key::Space);
    EXPECT_EQ(Input::KeyFromName("return"), Key::Enter);
    EXPECT_EQ(Input::KeyFromName("esc"), Key::Escape);
    EXPECT_EQ(Input::KeyFromName("q"), Key::Q);
    EXPECT_EQ(Input::KeyFromName("7"), Key::Num7);
    EXPECT_EQ(Input::KeyFromName("jump"), Key::Unknown);
    EXPECT_EQ(Input::KeyFromName(""), Key::Unknown);
    // Takes each key value from 1 up to Count through its name and back, so a key whose name is
    // missing or shared with another key fails here.
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        const Key key = static_cast<Key>(k);
        EXPECT_EQ(Input::KeyFromName(Input::KeyName(key)), key) << Input::KeyName(key);
    }
}

// Turns within a frame are summed, 1.5 - 0.5 = 1.0, while the position is that of the last event.
// The next frame starts again from zero.
TEST_F(InputTest, ScrollLastsOneFrame) {
    Input::Scroll({30, 40}, 1.5f);
    Input::Scroll({31, 41}, -0.5f);
    Input::BeginFrame();
    EXPECT_FLOAT_EQ(Input::scrollDelta(), 1.0f);
    EXPECT_EQ(Input::scrollPosition(), glm::vec2(31, 41));
    Input::BeginFrame();
    EXPECT_FLOAT_EQ(Input::scrollDelta(), 0.0f);
}

} // namespace
} // namespace th
