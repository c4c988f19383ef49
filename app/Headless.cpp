#include "app/Headless.h"

#include <cstdint>
#include <cstdlib>

#include "app/Application.h"
#include "app/Autoplay.h"
#include "app/Drawing.h"
#include "app/Script.h"
#include "app/ScriptRunner.h"
#include "engine/core/Log.h"

namespace th {

int RunHeadless(const RunOptions& options) {
    // No one listens to a headless run: OpenAL Soft's null output, unless the
    // caller chose one (its wave output, say).
    setenv("ALSOFT_DRIVERS", "null", 0);
    // A bad script fails before the scene starts, so nothing is written.
    Script script;
    std::string error;
    if (!options.script.empty() && !LoadScript(options.script, script, error)) {
        Log::Error(error);
        return kExitFailure;
    }

    Application::InstallInterruptHandlers();
    // Declared before the application: its scenes' renderers go first.
    const std::unique_ptr<Window> window = CreateOffscreenWindow(options);
    Application app(options);
    if (window) AttachRenderer(app, *window);
    if (!app.Start(error)) {
        Log::Error(error);
        app.Quit();
        return kExitFailure;
    }
    if (!options.script.empty()) return ScriptRunner(app).Run(script);
    if (options.autoplay) return RunAutoplay(app);

    std::uint64_t frames = 0;
    while (!app.sceneQuit() && !Application::interruptSignal() && (!options.frames || frames < *options.frames)) {
        app.Frame();
        ++frames;
    }
    app.Quit();
    if (const int signal = Application::interruptSignal()) return kExitSignalBase + signal;
    return kExitOk;
}

} // namespace th
