/*
 * Gives every scene of an application its own renderer on one shared window, on screen or
 * offscreen. The hook set on each renderer ends the startup heap and reports the first drawn
 * frame. CreateOffscreenWindow makes the window for runs without a screen.
 */
#include "app/Drawing.h"

#include "app/FirstFrameReport.h"
#include "app/StartupHeap.h"
#include "engine/core/Log.h"
#include "engine/input/ScreenshotProvider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace th {

void AttachRenderer(Application& app, Window& window) {
    const bool offscreen = window.offscreen();
    app.OnSceneCreated([&window, offscreen](Scene& scene) {
        Renderer* renderer = scene.AddSystem(std::make_unique<Renderer>(scene, &window));
        if (offscreen) {
            // An offscreen window has nothing to present, and frames nobody asks for are not
            // drawn.
            renderer->SetPresent(false);
            renderer->SetDrawOnDemand(true);
        }
        renderer->SetFrameDrawnHook(
            [] {
                EndStartupHeap();
                ReportFirstFrameDrawn();
            },
            FirstFrameReportWanted());
    });
}

std::unique_ptr<Window> CreateOffscreenWindow(const RunOptions& options) {
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = options.width;
    wo.height = options.height;
    wo.resizable = false;
    wo.vsync = false;
    wo.drivesScreenSize = false;
    auto window = Window::Create(wo);
    if (!window) {
        Log::Warning("no OpenGL 3.3 context here: this run draws nothing and cannot take screenshots");
        // Screenshots then fail with this reason. The null window is still returned, and
        // RunHeadless goes on without a renderer.
        ScreenshotProvider::Set([](const std::string&, std::string& error) {
            error = "this machine gave no OpenGL 3.3 context, so nothing is drawn";
            return false;
        });
    }
    return window;
}

} // namespace th
