#pragma once
#include <cstdint>

#include "engine/device/OnScreenKeyboard.h"
#include "engine/render/Window.h"

namespace th {

// The on-screen keyboard of the desktop player: SDL text input on the
// window. Typed text is appended, Backspace removes the last character,
// Enter confirms (in a multi-line field Enter is a line break and Tab+Enter
// confirms), Escape cancels.
class WindowKeyboard final : public OnScreenKeyboard {
public:
    explicit WindowKeyboard(Window& window);
    ~WindowKeyboard() override;

protected:
    bool Show(const KeyboardRequest& request) override;
    void Hide() override;
    void Poll() override;

private:
    Window& window_;
    // Keys are read once a frame, however often the status is asked.
    std::uint64_t lastPolledFrame_ = ~std::uint64_t{0};
};

} // namespace th
