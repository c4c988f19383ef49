#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace th {

struct WindowOptions {
    std::string title = "Timberholm";
    // 0 x 0: the largest window with the reference screen's portrait aspect
    // that fits the display's usable area.
    int width = 0;
    int height = 0;
    // No display: SDL's offscreen driver, a hidden window, the same GL path.
    bool offscreen = false;
    bool resizable = true;
    bool vsync = true;
    // The drawable size becomes th::Screen's size (and follows resizes).
    bool drivesScreenSize = true;
    // An OpenGL ES 3.0 context (what a browser's WebGL 2 is) in place of
    // desktop 3.3 core; the renderer takes either.
    bool glEs = false;
};

// The desktop window and its OpenGL 3.3 core (or ES 3.0) context. Its event pump turns
// SDL events into engine input: fingers as touches, the mouse as finger
// kMouseFingerId, the wheel as Input::Scroll, keys as KeyDown/KeyUp, and text
// input for the on-screen keyboard. Positions go to input in th::Screen
// pixels, origin bottom left.
class Window {
public:
    static constexpr int kMouseFingerId = 0;
    // SDL fingers get the lowest free id from here on.
    static constexpr int kFirstTouchFingerId = 1;

    // nullptr, with the reason logged, when no window or no GL 3.3 core
    // context can be had.
    static std::unique_ptr<Window> Create(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains SDL's queue into Input and the callbacks. Returns false once the
    // window was asked to close (onQuit has been called by then).
    bool PumpEvents();
    // Handles one event (the pump's body; tests feed synthetic events).
    void HandleEvent(const SDL_Event& e);
    // Shows the frame drawn into the default framebuffer.
    void Present();
    void MakeCurrent();

    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    bool offscreen() const { return offscreen_; }
    bool quitRequested() const { return quitRequested_; }
    // Focus lost or minimised.
    bool paused() const { return paused_; }
    SDL_Window* sdlWindow() const { return window_; }

    // The on-screen keyboard: typed text arrives through onText.
    void StartTextInput();
    void StopTextInput();
    bool textInputActive() const { return textInput_; }

    // Callbacks, set once by the app. onPause(true) on focus lost or
    // minimised, onPause(false) when both are over; each only on a change.
    std::function<void()> onQuit;
    std::function<void(bool paused)> onPause;
    std::function<void(std::string_view utf8)> onText;
    std::function<void(int width, int height)> onResize;

private:
    Window() = default;
    void RefreshDrawableSize();
    void SetPausedState();
    int FingerSlot(std::int64_t sdlFinger, bool allocate);
    void ReleaseFinger(std::int64_t sdlFinger);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    bool offscreen_ = false;
    bool drivesScreen_ = true;
    bool quitRequested_ = false;
    bool focused_ = true;
    bool minimized_ = false;
    bool paused_ = false;
    bool textInput_ = false;
    bool mouseDown_ = false;
    static constexpr int kMaxFingers = 10;
    std::int64_t fingers_[kMaxFingers] = {};
    bool fingerUsed_[kMaxFingers] = {};
};

} // namespace th
