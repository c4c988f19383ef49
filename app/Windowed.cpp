#include "app/Windowed.h"

#include <SDL.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/Application.h"
#include "app/Autoplay.h"
#include "app/Drawing.h"
#include "engine/core/Log.h"
#include "engine/render/Window.h"
#include "engine/render/WindowKeyboard.h"

namespace th {

int RunWindowed(const RunOptions& given) {
    RunOptions options = given;
    WindowOptions wo;
    // A recording names one screen size for its replay: the window keeps it.
    wo.resizable = options.record.empty();
    if (options.sizeGiven) {
        wo.width = options.width;
        wo.height = options.height;
    }
    const std::unique_ptr<Window> window = Window::Create(wo);
    if (!window) {
        Log::Error("no window could be opened (no display, or no OpenGL 3.3); try --headless");
        return kExitFailure;
    }
    // The scene starts on the size the window really got.
    options.width = window->drawableWidth();
    options.height = window->drawableHeight();

    WindowKeyboard keyboard(*window);
    Application::InstallInterruptHandlers();
    Application app(options);
    AttachRenderer(app, *window);
    std::string error;
    if (!app.Start(error)) {
        Log::Error(error);
        app.Quit();
        return kExitFailure;
    }

    // Leaving the window is a save point: focus lost or minimised pauses the
    // game (its pause handlers save), closing it runs the quit handlers.
    window->onPause = [&app](bool paused) {
        if (app.paused() != paused) app.Pause(paused);
    };
    bool closing = false;
    window->onQuit = [&closing] { closing = true; };

    // The autoplay plays in the window at the window's pace, watchable.
    std::unique_ptr<Autoplay> autoplay;
    if (options.autoplay)
        autoplay =
            std::make_unique<Autoplay>(app, Autoplay::Settings{options.autoplayMinutes, options.autoplayScreenshot});

    // A recorded session steps the fixed --fps duration, paced to the wall
    // clock, so that a headless replay runs the very same frames; otherwise
    // the game follows the wall clock.
    const bool fixedStep = !options.record.empty();
    using Clock = std::chrono::steady_clock;
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.FrameDuration()));
    auto last = Clock::now();
    auto next = last;
    while (!closing && !app.sceneQuit() && !Application::interruptSignal()) {
        if (!window->PumpEvents()) break;
        const auto now = Clock::now();
        if (autoplay && !autoplay->BeforeFrame()) break;
        if (fixedStep) {
            app.Frame();
            // Behind by more than a frame (a slow machine, a debugger): the
            // pace starts again from now rather than rushing to catch up.
            next = std::max(next + step, now);
            std::this_thread::sleep_until(next);
        } else {
            const float delta = std::chrono::duration<float>(now - last).count();
            last = now;
            app.Frame(delta);
        }
        // Minimised or in the background: keep the game alive without
        // spinning a core.
        if (window->paused()) SDL_Delay(30);
    }
    int code = kExitOk;
    // An autoplay that ended prints its summary; one the player closed does not.
    if (autoplay && autoplay->ended()) code = EndAutoplay(*autoplay);
    app.Quit();
    if (const int signal = Application::interruptSignal()) return kExitSignalBase + signal;
    return code;
}

} // namespace th
