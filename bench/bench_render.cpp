// Drawing the island at the reference size, offscreen, against the scene's
// own frame without a renderer, in the same run. Prints the ratio and the
// draw calls. Real time includes glFinish, so llvmpipe's drawing counts.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/data/Assets.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/Scene.h"

namespace {

using namespace th;

// Members are destroyed in reverse order, so the window, declared first, outlives both scenes. The
// renderer is owned by the drawn scene and stays null until everything before it has succeeded.
struct World {
    std::unique_ptr<Window> window;
    std::unique_ptr<Scene> plain; // the same scene, no renderer
    std::unique_ptr<Scene> drawn;
    Renderer* renderer = nullptr;
    bool ok = false;
};

// Both files go into the same scene; if the first fails, the second is not tried.
bool Load(Scene& s) {
    const std::string root = TH_ASSETS_DIR;
    return LoadScene(s, root + "/scenes/Island.json") && LoadScene(s, root + "/scenes/IslandProps.json");
}

// Built once, on the first call, and shared by all the benchmarks and the report. A failed step
// returns early with ok still false, so callers must check ok before they touch the scenes or the
// renderer.
World& GetWorld() {
    static World w = [] {
        World x;
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
        WindowOptions o;
        o.offscreen = true;
        o.width = Screen::kReferenceWidth;
        o.height = Screen::kReferenceHeight;
        o.drivesScreenSize = false;
        // The window comes before the renderer, which needs a current GL context when it is built.
        x.window = Window::Create(o);
        if (!x.window) return x;
        Assets::SetRoot(TH_ASSETS_DIR);
        x.plain = std::make_unique<Scene>();
        x.drawn = std::make_unique<Scene>();
        if (!Load(*x.plain) || !Load(*x.drawn)) return x;
        // Added only after both scenes were loaded the same way, so the renderer is the one
        // difference between them.
        x.renderer = x.drawn->AddSystem(std::make_unique<Renderer>(*x.drawn));
        x.ok = x.renderer->ok();
        return x;
    }();
    return w;
}

void BM_SceneFrameWithoutRenderer(benchmark::State& state) {
    World& w = GetWorld();
    // Checked here too, although this scene draws nothing: when setup stops early, plain may be
    // null.
    if (!w.ok) return state.SkipWithError("no GL context");
    for (auto _ : state)
        w.plain->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_SceneFrameWithoutRenderer)->UseRealTime()->Unit(benchmark::kMillisecond);

// Takes the values as they stand after the loop; they are not summed over the iterations or
// divided by them.
void ReportStats(benchmark::State& state, const RenderStats& s) {
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["sceneDraws"] = s.sceneDrawCalls;
    state.counters["shadowDraws"] = s.shadowDrawCalls;
    state.counters["renderers"] = s.renderersDrawn;
    state.counters["uploads"] = s.uploads();
}

void BM_SceneFrameWithRenderer(benchmark::State& state) {
    World& w = GetWorld();
    if (!w.ok) return state.SkipWithError("no GL context");
    // The renderer is shared between runs and keeps the last setting, so each run sets its own
    // sample count first.
    w.renderer->SetMsaaSamples(static_cast<int>(state.range(0)));
    w.drawn->Frame(1.0f / 60.0f); // warm: targets at this sample count
    // Waits for the warm-up frame's drawing, which would otherwise run on into the first timed
    // iteration.
    glFinish();
    for (auto _ : state) {
        w.drawn->Frame(1.0f / 60.0f);
        // GL calls may return before the drawing is done; without this wait the loop would time
        // little more than handing over the commands.
        glFinish();
    }
    ReportStats(state, w.renderer->stats());
}
// The argument name becomes part of the run's name, as in "msaa:4", and main looks the times up by
// that text, so change both together.
BENCHMARK(BM_SceneFrameWithRenderer)->Arg(1)->Arg(4)->ArgName("msaa")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    th::Log::SetMinLevel(th::LogLevel::Warning);
    const int status = th::bench::RunBenchmarks(
        argc, argv,
        [](const th::bench::TimesReporter& t) {
            // Wall clock by default, CPU time on request. The two differ when the drawing is done
            // on other threads while the main one waits.
            auto find = [&](const std::string& name, bool cpu = false) { return cpu ? t.CpuMs(name) : t.RealMs(name); };
            const double sim = find("BM_SceneFrameWithoutRenderer");
            const double drawn1 = find("BM_SceneFrameWithRenderer/msaa:1");
            const double drawn4 = find("BM_SceneFrameWithRenderer/msaa:4");
            // Guards the divisions below: 0.05 ms without the renderer and 10 ms with it print as
            // 200x, while a missing time of zero would have no ratio.
            if (sim > 0) {
                std::printf("\nIsland scene at %d x %d: frame without renderer %.4f ms; with renderer %.2f ms (msaa "
                            "1), %.2f ms "
                            "(msaa 4) wall clock, %.2f / %.2f ms on the main thread; ratio %.0fx / %.0fx\n",
                            th::Screen::kReferenceWidth, th::Screen::kReferenceHeight, sim, drawn1, drawn4,
                            find("BM_SceneFrameWithRenderer/msaa:1", true),
                            find("BM_SceneFrameWithRenderer/msaa:4", true), drawn1 / sim, drawn4 / sim);
            }
            // Null when setup failed. The counts are those the renderer holds at the end, so they
            // belong to the last run that drew, not to an average of both sample counts.
            if (GetWorld().renderer) {
                const th::RenderStats& s = GetWorld().renderer->stats();
                std::printf("draw calls per frame: %d (scene %d, shadow %d, particles %d, ui %d) for %d renderers\n",
                            s.drawCalls, s.sceneDrawCalls, s.shadowDrawCalls, s.particleDrawCalls, s.uiDrawCalls,
                            s.renderersDrawn);
            }
        },
        false);
    // The scenes go before the window that holds their GL context.
    GetWorld().drawn.reset();
    // The renderer went with the drawn scene, so its pointer must not be read from here on.
    GetWorld().plain.reset();
    GetWorld().window.reset();
    return status;
}
