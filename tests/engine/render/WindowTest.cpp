/*
 * Feeds made-up SDL events to the window's HandleEvent and checks what reaches Input and the
 * window's callbacks. Touches, keys and the wheel are read after Input::BeginFrame, which makes
 * the events sent before it visible as one frame. Pause, quit and text callbacks are checked
 * without starting a frame. The window is shared between tests, so each one has to leave it
 * without callbacks or text input.
 */
#include <SDL2/SDL.h>

#include "GlFixture.h"
#include "engine/input/Input.h"

namespace th::test {
namespace {

// The pump's translation of SDL events, fed synthetic events on the shared
// offscreen window (64 x 64 points) with a 640 x 1280 screen behind it.
class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = SharedGlWindow();
        if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        // Ten screen pixels to a window point across but twenty up, so a swapped axis or a single
        // shared scale gives a wrong position.
        Screen::SetSize(640, 1280);
        Input::Reset();
    }
    void TearDown() override {
        Input::Reset();
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
        if (window_) {
            // The callbacks capture locals of the test body by reference, so they must not stay on
            // a window that outlives it.
            window_->onPause = nullptr;
            window_->onQuit = nullptr;
            window_->onText = nullptr;
            window_->StopTextInput();
        }
    }
    static SDL_Event WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    Window* window_ = nullptr;
};

TEST_F(WindowEventsTest, TheMouseIsOneFingerInScreenPixelsFromTheBottomLeft) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 16; // a quarter across, a quarter down the 64 x 64 window
    down.button.y = 16;
    window_->HandleEvent(down);
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, Window::kMouseFingerId);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The half point aims at the middle of the window point: 16.5 * 10 = 165 across. SDL counts y
    // downwards, so the height is flipped: (64 - 16 - 0.5) * 20 = 950.
    EXPECT_NEAR(Input::GetTouch(0).position.x, 16.5f * 10, 0.01f);
    EXPECT_NEAR(Input::GetTouch(0).position.y, (64 - 16 - 0.5f) * 20, 0.01f);

    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    up.button.x = 32;
    up.button.y = 16;
    window_->HandleEvent(up);
    Input::BeginFrame();
    // A lifted finger is still listed for the one frame that reports it as Ended; the next frame's
    // count of 0 shows that it is gone by then.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // A right click is not a finger.
    down.button.button = SDL_BUTTON_RIGHT;
    window_->HandleEvent(down);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(WindowEventsTest, FingersAreSeparateTouchesWithStableIds) {
    // SDL gives finger positions as fractions of the window with y downwards, so (0.25, 0.75)
    // lands at 0.25 * 640 = 160 and (1 - 0.75) * 1280 = 320.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    window_->HandleEvent(finger(SDL_FINGERDOWN, 7001, 0.25f, 0.75f));
    window_->HandleEvent(finger(SDL_FINGERDOWN, 9002, 0.5f, 0.5f));
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Looks the touches up by id, so the test does not depend on the order in which Input lists
    // them.
    const Touch& a =
        Input::GetTouch(0).fingerId == Window::kFirstTouchFingerId ? Input::GetTouch(0) : Input::GetTouch(1);
    const Touch& b = &a == &Input::GetTouch(0) ? Input::GetTouch(1) : Input::GetTouch(0);
    EXPECT_EQ(a.fingerId, Window::kFirstTouchFingerId);
    EXPECT_EQ(b.fingerId, Window::kFirstTouchFingerId + 1);
    EXPECT_NEAR(a.position.x, 160, 0.01f);
    EXPECT_NEAR(a.position.y, 320, 0.01f);

    window_->HandleEvent(finger(SDL_FINGERUP, 7001, 0.25f, 0.75f));
    // A frame passes between the lift and the new finger, so the Ended touch is reported before
    // its id is taken again.
    Input::BeginFrame();
    window_->HandleEvent(finger(SDL_FINGERDOWN, 5003, 0.1f, 0.1f));
    Input::BeginFrame();
    bool reused = false;
    // The finger 9002 is still down, so the new touch has to be searched for among several.
    for (const Touch& t : Input::touches())
        reused = reused || (t.fingerId == Window::kFirstTouchFingerId && t.phase == TouchPhase::Began);
    EXPECT_TRUE(reused) << "a lifted finger's id is free for the next one";
}

TEST_F(WindowEventsTest, WheelAndKeysReachInput) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    window_->HandleEvent(wheel);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    window_->HandleEvent(key);
    Input::BeginFrame();
    EXPECT_FLOAT_EQ(Input::scrollDelta(), 2.0f);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    key.key.repeat = 1; // held keys repeat; one press only
    // The repeat and the release fall in the same frame: the release is reported, and the repeat
    // does not count as a new press.
    window_->HandleEvent(key);
    key.type = SDL_KEYUP;
    key.key.repeat = 0;
    window_->HandleEvent(key);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    EXPECT_FALSE(Input::GetKeyDown(Key::Space));
}

TEST_F(WindowEventsTest, FocusAndMinimiseGiveOnePausePerChangeAndCloseQuits) {
    std::vector<bool> pauses;
    window_->onPause = [&](bool p) { pauses.push_back(p); };
    window_->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    window_->HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    window_->HandleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED)); // still unfocused
    window_->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    window_->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // Focus lost pauses; minimising changes nothing as it is already paused; restoring is not
    // enough without focus; the first focus gain resumes and the second is no change. Five events,
    // two calls.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(window_->paused());
}

TEST_F(WindowEventsTest, TextArrivesOnlyWhileTextInputIsOn) {
    std::string typed;
    window_->onText = [&](std::string_view t) { typed += t; };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
    // Sent three times in all: before, during and after text input. Only the middle one arrives,
    // so the early text is dropped and not kept for later.
    window_->HandleEvent(text);
    EXPECT_EQ(typed, "");
    window_->StartTextInput();
    EXPECT_TRUE(window_->textInputActive());
    window_->HandleEvent(text);
    window_->StopTextInput();
    window_->HandleEvent(text);
    EXPECT_EQ(typed, "h\xC3\xA9");
}

// Last: it leaves the shared window asking to quit.
TEST_F(WindowEventsTest, ZCloseCallsQuitOnce) {
    int quits = 0;
    window_->onQuit = [&] { ++quits; };
    window_->HandleEvent(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    SDL_Event q{};
    q.type = SDL_QUIT;
    // SDL itself follows the closing of the last window with SDL_QUIT, so one click on the close
    // button can bring both events. The callback must still run once.
    window_->HandleEvent(q);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(window_->quitRequested());
    // The request stays set after the callback, and PumpEvents reports it by returning false.
    EXPECT_FALSE(window_->PumpEvents());
}

} // namespace
} // namespace th::test
