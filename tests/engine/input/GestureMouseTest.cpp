// The window tells input whether a real mouse is there, and a pinch then
// zooms at the mouse's speed; fingers and SDL's mouse made from fingers do not.
#include <SDL2/SDL.h>

#include "engine/input/Gesture.h"
#include "engine/input/Input.h"
#include "engine/render/GlFixture.h"

namespace th::test {
namespace {

TEST(GestureMouse, ARealMouseRaisesTheZoomSpeed) {
    Window* window = SharedGlWindow();
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
    struct Case {
        const char* what;
        SDL_Event event;
        bool mouse;
    };
    auto motion = [](Uint32 which) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = 10;
        e.motion.y = 10;
        return e;
    };
    auto wheel = [](Uint32 which) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.which = which;
        e.wheel.y = 1;
        return e;
    };
    auto button = [](Uint32 which, Uint8 b) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.which = which;
        e.button.button = b;
        return e;
    };
    auto finger = [] {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.5f;
        return e;
    };
    const Case cases[] = {
        {"a mouse moving", motion(0), true},
        {"a wheel", wheel(0), true},
        {"a right button", button(0, SDL_BUTTON_RIGHT), true},
        {"a finger", finger(), false},
        {"SDL's mouse made from a finger", motion(SDL_TOUCH_MOUSEID), false},
        {"SDL's wheel made from a finger", wheel(SDL_TOUCH_MOUSEID), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input::Reset();
        window->HandleEvent(c.event);
        EXPECT_EQ(Input::mousePresent(), c.mouse);
        EXPECT_FLOAT_EQ(GestureRecognizer::Shared().zoomSpeed(), c.mouse ? 3.0f : 1.0f);
        if (c.event.type == SDL_FINGERDOWN) {
            // The window is shared: give the finger's slot back.
            SDL_Event up = c.event;
            up.type = SDL_FINGERUP;
            window->HandleEvent(up);
        }
    }
    Input::Reset();
}

} // namespace
} // namespace th::test
