/*
 * Feeds a window's typed text and editing keys into the on-screen keyboard's text. Characters
 * arrive through the onText callback, while Poll reads Escape, Enter and Backspace at most once
 * per frame.
 */
#include "engine/render/WindowKeyboard.h"

#include <string>

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace th {

WindowKeyboard::WindowKeyboard(Window& window) : window_(window) {
    window_.onText = [this](std::string_view utf8) {
        if (visible()) SetText(text() + std::string(utf8));
    };
    SetPlatform(this);
}

WindowKeyboard::~WindowKeyboard() {
    // The callback captures this, so it is cleared here; the window must outlive the keyboard.
    window_.onText = nullptr;
    SetPlatform(nullptr);
}

bool WindowKeyboard::Show(const KeyboardRequest&) {
    window_.StartTextInput();
    return true;
}

void WindowKeyboard::Hide() {
    window_.StopTextInput();
}

void WindowKeyboard::Poll() {
    if (!visible() || lastPolledFrame_ == Time::frameCount()) return;
    lastPolledFrame_ = Time::frameCount();
    if (Input::GetKeyDown(Key::Escape)) {
        Cancel();
    } else if (Input::GetKeyDown(Key::Enter)) {
        if (request().multiline && !Input::GetKey(Key::Tab))
            SetText(text() + "\n");
        else
            Submit();
    } else if (Input::GetKeyDown(Key::Backspace) && !text().empty()) {
        // Drop the last UTF-8 code point, not just its last byte.
        std::string t = text();
        std::size_t cut = t.size() - 1;
        // Continuation bytes have the form 10xxxxxx: for "é" (C3 A9) cut steps back from A9 to C3,
        // and both go.
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
            --cut;
        t.erase(cut);
        SetText(t);
    }
}

} // namespace th
