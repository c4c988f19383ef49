// One play-mode frame of the main scene with the character walking (its
// physics body, the follow camera, the animator, the joystick's reports)
// against the idle home-screen frame of the same scene in the same run.
//
// BM_HomeFrame loads the main scene and runs frames on the home screen;
// BM_PlayFrame loads it again, presses Play and walks the character in a
// wide circle (the joystick's direction turns a little every frame, so the
// body turns and the walk clip plays). Both without drawing ("logic") and
// with the offscreen renderer at the reference size ("drawn"), when a GL
// context can be had. The ratios are printed at the end:
//   play frame / home frame (logic): X
//   play frame / home frame (drawn): X
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"
#include "engine/ui/Selectable.h"
#include "game/core/Game.h"
#include "game/player/Joystick.h"
#include "game/player/Player.h"

namespace {

using namespace th;

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<Window>& GlWindow() {
    static std::unique_ptr<Window> w = [] {
        WindowOptions o;
        o.offscreen = true;
        o.width = Screen::kReferenceWidth;
        o.height = Screen::kReferenceHeight;
        o.drivesScreenSize = false;
        return Window::Create(o);
    }();
    return w;
}

// The main scene as the game runs it, on a fresh store.
struct Main {
    std::unique_ptr<Scene> scene;
    Renderer* renderer = nullptr;
    float heading = 0;

    bool Load(bool drawn) {
        scene.reset();
        Prefs::DeleteAll();
        Time::Reset();
        Input::Reset();
        scene = std::make_unique<Scene>();
        scene->AddSystem(std::make_unique<InputSystem>());
        scene->AddSystem(std::make_unique<PrefsDispatch>());
        PhysicsWorld::Of(*scene);
        if (drawn) {
            if (!GlWindow()) return false;
            renderer = scene->AddSystem(std::make_unique<Renderer>(*scene));
            renderer->SetMsaaSamples(1);
            if (!renderer->ok()) return false;
        }
        if (!LoadScene(*scene, "scenes/Main")) return false;
        Frames(120); // started, settled, glyphs baked, buffers grown
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Frame() {
        scene->Frame(kFrame);
        if (renderer) glFinish();
    }
    bool Play() {
        SceneObject* play = scene->Find("MenuHome/bPlay");
        Button* b = play ? play->GetComponent<Button>() : nullptr;
        if (!b || !QLBehaviour::PLAYER) return false;
        b->onClick.Invoke();
        Frames(10);
        return QLBehaviour::GAME->state() == Game::States::Playing;
    }
    // A circle of about 9 units around where it stands: 0.5 radians a second.
    void Walk() {
        heading += 0.5f * kFrame;
        QLBehaviour::PLAYER->joystick()->onMove().Invoke({std::cos(heading), std::sin(heading)},
                                                         UiJoystick::e_Action::EXECUTING);
    }
};

Main& World() {
    static Main m;
    return m;
}

void BM_HomeFrame(benchmark::State& state) {
    Main& m = World();
    if (!m.Load(state.range(0) != 0)) return state.SkipWithError("the main scene did not load (or no GL context)");
    for (auto _ : state)
        m.Frame();
}
BENCHMARK(BM_HomeFrame)->Arg(0)->ArgName("drawn")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlayFrame(benchmark::State& state) {
    Main& m = World();
    if (!m.Load(state.range(0) != 0) || !m.Play()) return state.SkipWithError("no play could be started");
    for (int i = 0; i < 60; ++i) {
        m.Walk();
        m.Frame();
    }
    for (auto _ : state) {
        m.Walk();
        m.Frame();
    }
    state.counters["speed"] = QLBehaviour::PLAYER->character->Speed();
}
BENCHMARK(BM_PlayFrame)->Arg(0)->ArgName("drawn")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeFrame)->Arg(1)->ArgName("drawn")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayFrame)->Arg(1)->ArgName("drawn")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Log::SetMinLevel(LogLevel::Error);
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    Assets::SetRoot(TH_ASSETS_DIR);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "th_bench_play";
    std::filesystem::create_directories(data);
    Prefs::Open(data.string());
    const int status = bench::RunBenchmarks(argc, argv, [](const bench::TimesReporter& t) {
        std::printf("\nplay frame / home frame (logic): %.2f\n",
                    t.Ratio("BM_PlayFrame/drawn:0", "BM_HomeFrame/drawn:0"));
        const double drawn = t.Ratio("BM_PlayFrame/drawn:1", "BM_HomeFrame/drawn:1");
        if (drawn > 0) std::printf("play frame / home frame (drawn): %.2f\n", drawn);
    });
    // The scene goes before the window that holds its GL context.
    World().scene.reset();
    GlWindow().reset();
    Prefs::Close();
    return status;
}
