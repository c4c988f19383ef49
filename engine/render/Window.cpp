/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into Input calls and
 * callbacks. Create starts video, makes the window and context, and checks the driver's version
 * before handing the window out. After that PumpEvents drains the queue through HandleEvent, which
 * maps pointers to Screen pixels. Those follow the drawable size only if this window drives the
 * Screen. Minimizing and focus are tracked separately and joined in SetPausedState, so the game
 * hears of a pause or resume only when the combined state changes.
 */
#include "engine/render/Window.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/GlPlatform.h"

namespace th {
namespace {

// Shared by all windows of the process and never reset, so the video subsystem is started at most
// once successfully.
bool g_sdlVideoStarted = false;

// Works on keycodes, which follow the keyboard layout, not on physical positions. Unlisted keys,
// the keypad digits among them, give Unknown, which HandleEvent drops.
Key KeyFromSdl(SDL_Keycode k) {
    // Relies on Key holding A to Z, and below Num0 to Num9, in unbroken order: SDLK_c is SDLK_a +
    // 2 and so becomes Key::A + 2.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    switch (k) {
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Escape;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    default:
        return Key::Unknown;
    }
}

// The largest portrait window of the reference aspect that fits the display.
void FitToDisplay(int& w, int& h) {
    SDL_Rect usable{0, 0, 720, 1280};
    // A failed query or an empty area falls back to a fixed 720 x 1280.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        usable = {0, 0, 720, 1280};
    }
    const double aspect = static_cast<double>(Screen::kReferenceWidth) / Screen::kReferenceHeight;
    // Leave room for the title bar and panels.
    const double maxH = usable.h * 0.92;
    const double maxW = usable.w * 0.92;
    // Tries the full height first; if the width that follows is too large, the width becomes the
    // limit and the height is derived from it. A usable area of 1920 x 1080 allows at most about
    // 1766 x 994.
    double hh = maxH;
    double ww = hh * aspect;
    if (ww > maxW) {
        ww = maxW;
        hh = ww / aspect;
    }
    w = std::max(1, static_cast<int>(std::lround(ww)));
    h = std::max(1, static_cast<int>(std::lround(hh)));
}

} // namespace

// Returns nullptr with an error logged on failure. On success the new context is current on the
// calling thread.
std::unique_ptr<Window> Window::Create(const WindowOptions& options) {
    // SDL picks its driver when video starts, so this has an effect only on the first successful
    // start in the process.
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // A desktop mouse is the mouse; a touch screen's fingers come as fingers.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // SDL's video stays up until the process ends: quitting it unloads the GL
    // driver, and with it the driver's own globals (the leak checker would
    // then report what they held).
    if (!g_sdlVideoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error(std::string("Window: cannot start SDL video: ") + SDL_GetError());
            return nullptr;
        }
        g_sdlVideoStarted = true;
    }
    // From here on an early return destroys win, and its destructor releases whichever of context
    // and window already exist.
    std::unique_ptr<Window> win(new Window());
    const char* driver = SDL_GetCurrentVideoDriver();
    // Asks the running driver as well, since it may be offscreen through the environment or an
    // earlier window although these options did not ask for it.
    win->offscreen_ = options.offscreen || (driver && std::string_view(driver) == "offscreen");
    win->drivesScreen_ = options.drivesScreenSize;

    int w = options.width, h = options.height;
    // One missing side replaces both, so a lone width or height is not kept.
    if (w <= 0 || h <= 0) {
        if (win->offscreen_) {
            w = Screen::width();
            h = Screen::height();
        } else {
            FitToDisplay(w, h);
        }
    }

    // SDL reads these attributes when it creates the window and context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.glEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.glEs ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // the renderer draws into its own targets
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    // Offscreen wins over resizable: a hidden window does not get the resizable flag.
    if (win->offscreen_)
        flags |= SDL_WINDOW_HIDDEN;
    else if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    win->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!win->window_) {
        Log::Error(std::string("Window: cannot create the window: ") + SDL_GetError());
        return nullptr;
    }
    win->context_ = SDL_GL_CreateContext(win->window_);
    if (!win->context_) {
        Log::Error(std::string("Window: cannot create an ") + (options.glEs ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                   " context: " + SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(win->window_, win->context_);
    const rendering::GlVersion gl = rendering::CurrentGlVersion();
    // The version can be read only with the context current, hence after SDL_GL_MakeCurrent.
    if (!rendering::GlVersionIsEnough(gl)) {
        Log::Error(std::string("Window: ") + (gl.flavor == rendering::GlFlavor::Es ? "OpenGL ES 3.0" : "OpenGL 3.3") +
                   " or newer is needed, the driver offers " + std::to_string(gl.major) + "." +
                   std::to_string(gl.minor));
        return nullptr;
    }
    // An offscreen window never swaps, so it needs no swap interval.
    if (!win->offscreen_) SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // SDL2 starts with text input on; the game asks for it when a field is edited.
    SDL_StopTextInput();
    win->RefreshDrawableSize();
    return win;
}

Window::~Window() {
    // The context goes before the window it was created for. Video itself is left running.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

// Does nothing offscreen; the frame then stays in whatever target it was drawn into.
void Window::Present() {
    if (!offscreen_) SDL_GL_SwapWindow(window_);
}

void Window::RefreshDrawableSize() {
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    // Falls back to the window size, which is in window units and can be smaller than the pixel
    // size on a high-DPI display.
    if (drawableWidth_ <= 0 || drawableHeight_ <= 0) SDL_GetWindowSize(window_, &drawableWidth_, &drawableHeight_);
    if (drivesScreen_) Screen::SetSize(drawableWidth_, drawableHeight_);
}

void Window::SetPausedState() {
    const bool paused = minimized_ || !focused_;
    // Minimizing often brings a focus loss too: the first event pauses, the second changes nothing
    // here, and the game resumes only once both conditions have cleared.
    if (paused == paused_) return;
    paused_ = paused;
    if (onPause) onPause(paused);
}

// Maps SDL's arbitrary 64-bit finger ids to small slot numbers, from which the Input ids are
// built. A known finger keeps its slot; a new one takes the lowest free slot if allocate is set.
// It returns -1 when none is left, so such a finger's later moves and release are ignored as well.
int Window::FingerSlot(std::int64_t sdlFinger, bool allocate) {
    for (int i = 0; i < kMaxFingers; ++i) {
        if (fingerUsed_[i] && fingers_[i] == sdlFinger) return i;
    }
    if (!allocate) return -1;
    for (int i = 0; i < kMaxFingers; ++i) {
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = sdlFinger;
            return i;
        }
    }
    return -1;
}

void Window::ReleaseFinger(std::int64_t sdlFinger) {
    const int slot = FingerSlot(sdlFinger, false);
    // Only the flag is cleared. The old id stays in fingers_, which is why the lookup tests both.
    if (slot >= 0) fingerUsed_[slot] = false;
}

// Handles all waiting events before answering, and once a quit was requested keeps returning
// false.
bool Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
    return !quitRequested_;
}

void Window::HandleEvent(const SDL_Event& e) {
    // Window points to th::Screen pixels, flipped to a bottom-left origin.
    auto mouseToScreen = [this](int x, int y) {
        // The sizes start at 1 and are held there, so a collapsed window cannot cause a division
        // by zero.
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        ww = std::max(ww, 1);
        wh = std::max(wh, 1);
        // The half aims at the middle of the window unit. In a window 400 wide with a Screen 800
        // wide, x = 0 maps to 1; in one 300 high, y = 299 is the bottom row and gives 0.5 before
        // scaling.
        return glm::vec2{(static_cast<float>(x) + 0.5f) * Screen::width() / ww,
                         (static_cast<float>(wh - y) - 0.5f) * Screen::height() / wh};
    };
    auto fingerToScreen = [](float x, float y) {
        // SDL gives finger positions as fractions from 0 to 1 with y running down, so no window
        // size is needed.
        return glm::vec2{x * Screen::width(), (1.0f - y) * Screen::height()};
    };
    // The quit is asked for once, however many close requests arrive.
    auto requestQuit = [this] {
        if (quitRequested_) return;
        // Set before the callback runs, so a request made from inside onQuit does not call it
        // again.
        quitRequested_ = true;
        if (onQuit) onQuit();
    };

    switch (e.type) {
    case SDL_QUIT:
        requestQuit();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        minimized_ = true;
        SetPausedState();
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        minimized_ = false;
        SetPausedState();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            requestQuit();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            SetPausedState();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            SetPausedState();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            SetPausedState();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimized_ = false;
            SetPausedState();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            if (window_) {
                // SDL can send both size events for one resize; comparing with the old size keeps
                // onResize from running twice.
                const int oldW = drawableWidth_, oldH = drawableHeight_;
                RefreshDrawableSize();
                if ((oldW != drawableWidth_ || oldH != drawableHeight_) && onResize)
                    onResize(drawableWidth_, drawableHeight_);
            }
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Skips mouse events that SDL makes up from touches, which would otherwise count a finger
        // twice.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        Input::SetMousePresent(true);
        // Only the left button acts as a touch, though any button shows that a mouse is there.
        if (e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = true;
        Input::TouchDown(kMouseFingerId, mouseToScreen(e.button.x, e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // A real mouse: pinches (the wheel) zoom at the mouse's speed.
        Input::SetMousePresent(true);
        // Movement without the button held is hovering and reaches Input as no touch.
        if (!mouseDown_) break;
        Input::TouchMove(kMouseFingerId, mouseToScreen(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        // A release counts only after a press seen here, so Input gets no TouchUp without its
        // TouchDown.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        // TouchUp carries no position, so the touch is first moved to where the button was let go.
        Input::TouchMove(kMouseFingerId, mouseToScreen(e.button.x, e.button.y));
        Input::TouchUp(kMouseFingerId);
        break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        Input::SetMousePresent(true);
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        float dy = static_cast<float>(e.wheel.y);
        // With flipped scrolling SDL reports the opposite sign; turning it back keeps the zoom
        // direction the same on every system.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        // A purely horizontal scroll has dy = 0 and is dropped.
        if (dy != 0) Input::Scroll(mouseToScreen(mx, my), dy);
        break;
    }
    case SDL_FINGERDOWN: {
        const int slot = FingerSlot(e.tfinger.fingerId, true);
        if (slot >= 0) Input::TouchDown(kFirstTouchFingerId + slot, fingerToScreen(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_FINGERMOTION: {
        const int slot = FingerSlot(e.tfinger.fingerId, false);
        if (slot >= 0) Input::TouchMove(kFirstTouchFingerId + slot, fingerToScreen(e.tfinger.x, e.tfinger.y));
        break;
    }
    case SDL_FINGERUP: {
        const int slot = FingerSlot(e.tfinger.fingerId, false);
        if (slot >= 0) {
            Input::TouchMove(kFirstTouchFingerId + slot, fingerToScreen(e.tfinger.x, e.tfinger.y));
            Input::TouchUp(kFirstTouchFingerId + slot);
            // The slot is freed last because it forms the id used in the two calls above; from
            // here on a new finger may take it.
            ReleaseFinger(e.tfinger.fingerId);
        }
        break;
    }
    case SDL_KEYDOWN:
        // Held keys repeat their down event; only the first one counts as a press.
        if (e.key.repeat) break;
        if (Key k = KeyFromSdl(e.key.keysym.sym); k != Key::Unknown) Input::KeyDown(k);
        break;
    case SDL_KEYUP:
        if (Key k = KeyFromSdl(e.key.keysym.sym); k != Key::Unknown) Input::KeyUp(k);
        break;
    case SDL_TEXTINPUT:
        // The flag also stops text that was already queued when StopTextInput was called.
        if (textInput_ && onText) onText(e.text.text);
        break;
    default:
        break;
    }
}

// Keeps textInput_ in step with SDL's own state; calling SDL directly would leave HandleEvent
// dropping the text.
void Window::StartTextInput() {
    textInput_ = true;
    SDL_StartTextInput();
}

void Window::StopTextInput() {
    textInput_ = false;
    SDL_StopTextInput();
}

} // namespace th
