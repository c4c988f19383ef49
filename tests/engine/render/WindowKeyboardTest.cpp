/*
 * Sends SDL key and text events to the shared window and checks how they edit, confirm or cancel
 * an open keyboard request. Typed text goes straight through the window's event handler, while a
 * key press also needs a new input frame before it counts. The tests then ask the keyboard for its
 * status and text by the id that Open returned.
 */
#include <SDL2/SDL.h>

#include <cstdio>

#include "GlFixture.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/WindowKeyboard.h"

namespace th::test {
namespace {

// The desktop keyboard: SDL text input on the shared offscreen window, keys
// through engine input, one frame at a time.
class WindowKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = SharedGlWindow();
        if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        Input::Reset();
        keyboard_ = std::make_unique<WindowKeyboard>(*window_);
    }
    // Also runs after a skipped SetUp, hence the null check. The window outlives the test, so text
    // input is switched off for the next one.
    void TearDown() override {
        keyboard_.reset();
        if (window_) window_->StopTextInput();
        Input::Reset();
    }
    void Type(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Cuts the text to SDL's fixed-size buffer and always ends it with a zero.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        window_->HandleEvent(e);
    }
    // Presses and releases a key in one new frame.
    void Press(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        // The key goes down before the frame begins, so that frame sees the press. The release is
        // sent afterwards and belongs to the next frame.
        window_->HandleEvent(e);
        NextFrame();
        e.type = SDL_KEYUP;
        window_->HandleEvent(e);
    }
    void NextFrame() {
        Time::EndFrame();
        Input::BeginFrame();
    }
    Window* window_ = nullptr;
    std::unique_ptr<WindowKeyboard> keyboard_;
};

TEST_F(WindowKeyboardTest, TypingEditingAndEnterConfirm) {
    KeyboardRequest request;
    request.text = "Jo";
    const OnScreenKeyboard::Id id = OnScreenKeyboard::Platform().Open(request);
    ASSERT_NE(id, 0u);
    // Creating the WindowKeyboard in SetUp was enough to make it the platform's keyboard.
    EXPECT_EQ(&OnScreenKeyboard::Platform(), keyboard_.get());
    EXPECT_TRUE(window_->textInputActive()) << "opening the keyboard starts text input";
    // The text becomes "Jo" plus "s" and a two-byte accented e; Backspace then leaves "Jos".
    Type("s\xC3\xA9");
    Press(SDLK_BACKSPACE);
    // Asked twice in one frame, Backspace still removes one character, and
    // the whole two-byte one.
    EXPECT_TRUE(keyboard_->IsActive(id));
    EXPECT_TRUE(keyboard_->IsActive(id));
    EXPECT_EQ(keyboard_->GetText(id), "Jos");
    Press(SDLK_RETURN);
    EXPECT_EQ(keyboard_->GetStatus(id), OnScreenKeyboard::Status::Done);
    // The text can still be read once the request is done.
    EXPECT_EQ(keyboard_->GetText(id), "Jos");
    EXPECT_FALSE(window_->textInputActive()) << "confirming hides the keyboard";
}

TEST_F(WindowKeyboardTest, EscapeCancelsAndMultiLineEnterIsALineBreak) {
    KeyboardRequest request;
    // With this set, Return adds a line break and leaves the request active, so Escape is what
    // ends it here.
    request.multiline = true;
    const OnScreenKeyboard::Id id = OnScreenKeyboard::Platform().Open(request);
    Type("a");
    Press(SDLK_RETURN);
    EXPECT_TRUE(keyboard_->IsActive(id));
    EXPECT_EQ(keyboard_->GetText(id), "a\n");
    Press(SDLK_ESCAPE);
    EXPECT_EQ(keyboard_->GetStatus(id), OnScreenKeyboard::Status::Canceled);
    EXPECT_FALSE(window_->textInputActive());
}

} // namespace
} // namespace th::test
