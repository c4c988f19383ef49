#include "app/Headless.h"

#include <cstdint>

#include "app/Application.h"
#include "app/Script.h"
#include "app/ScriptRunner.h"
#include "engine/core/Log.h"

namespace th {

int RunHeadless(const RunOptions& options) {
    // A bad script fails before the scene starts, so nothing is written.
    Script script;
    std::string error;
    if (!options.script.empty() && !LoadScript(options.script, script, error)) {
        Log::Error(error);
        return kExitFailure;
    }

    Application::InstallInterruptHandlers();
    Application app(options);
    if (!app.Start(error)) {
        Log::Error(error);
        app.Quit();
        return kExitFailure;
    }
    if (!options.script.empty()) return ScriptRunner(app).Run(script);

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
