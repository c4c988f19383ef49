// One play frame of the main scene with the character harvesting among the
// island's sources (walking to the nearest one, tapping the interaction
// button, the fill and the swings, the gather, the pickups flying in, the
// spawner regrowing) against the idle home-screen frame of the same scene in
// the same run, without drawing. The ratio is printed at the end:
//   harvest frame / home frame: X   (harvest frame: Y ms)
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"
#include "engine/ui/Selectable.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/player/Joystick.h"
#include "game/player/Player.h"
#include "game/resources/Harvest.h"
#include "game/resources/RESGenerator.h"
#include "game/resources/ResourceSpawner.h"

namespace {

using namespace th;

constexpr float kFrame = 1.0f / 60.0f;

// The main scene as the game runs it, on a fresh store.
struct Main {
    std::unique_ptr<Scene> scene;
    Harvest* harvest = nullptr;
    ResourceSpawner* spawner = nullptr;
    Ref<RESGenerator> heading; // the source walked to
    long gathers = 0;

    bool Load() {
        scene.reset();
        Prefs::DeleteAll();
        Time::Reset();
        Input::Reset();
        scene = std::make_unique<Scene>();
        scene->AddSystem(std::make_unique<InputSystem>());
        scene->AddSystem(std::make_unique<PrefsDispatch>());
        PhysicsWorld::Of(*scene);
        if (!LoadScene(*scene, "scenes/Main")) return false;
        for (int i = 0; i < 120; ++i) // started, settled, buffers grown
            scene->Frame(kFrame);
        SceneObject* s = scene->Find("ResourceSpawner");
        spawner = s ? s->GetComponent<ResourceSpawner>() : nullptr;
        return spawner != nullptr;
    }
    bool Play() {
        SceneObject* play = scene->Find("MenuHome/bPlay");
        Button* b = play ? play->GetComponent<Button>() : nullptr;
        if (!b || !QLBehaviour::PLAYER || !QLBehaviour::PLAYER->character) return false;
        b->onClick.Invoke();
        for (int i = 0; i < 10; ++i)
            scene->Frame(kFrame);
        harvest = QLBehaviour::PLAYER->character->object().GetComponent<Harvest>();
        return harvest && QLBehaviour::GAME->state() == Game::States::Playing;
    }
    // The nearest standing source of the spawner's lists.
    RESGenerator* Nearest() const {
        const glm::vec3 at = harvest->transform().position();
        RESGenerator* best = nullptr;
        float bestDistance = 0;
        for (const auto* list : {&spawner->currentTree(), &spawner->currentRock(), &spawner->currentFlower()})
            for (const Ref<RESGenerator>& r : *list) {
                RESGenerator* g = r.Get();
                if (!g || g->gathered()) continue;
                const glm::vec3 d = g->transform().position() - at;
                const float distance = glm::dot(d, d);
                if (!best || distance < bestDistance) {
                    best = g;
                    bestDistance = distance;
                }
            }
        return best;
    }
    // What a player does this frame: tap when something is in reach and
    // nothing runs, walk to the nearest source otherwise, wait while it fills.
    void Play1() {
        Joystick* stick = QLBehaviour::PLAYER->joystick();
        if (harvest->IsHarvesting()) {
        } else if (harvest->target()) {
            stick->onMove().Invoke({0, 0}, UiJoystick::e_Action::ENDED);
            QLBehaviour::GAME->menuGame->bInteraction->onClick.Invoke();
            ++gathers;
        } else {
            if (!heading || heading->gathered()) heading = Nearest();
            if (RESGenerator* g = heading.Get()) {
                const glm::vec3 d = g->transform().position() - harvest->transform().position();
                const glm::vec2 v(d.x, d.z);
                if (glm::dot(v, v) > 1e-6f) stick->onMove().Invoke(glm::normalize(v), UiJoystick::e_Action::EXECUTING);
            }
        }
        scene->Frame(kFrame);
    }
};

Main& World() {
    static Main m;
    return m;
}

void BM_HomeFrame(benchmark::State& state) {
    Main& m = World();
    if (!m.Load()) return state.SkipWithError("the main scene did not load");
    for (auto _ : state)
        m.scene->Frame(kFrame);
}
BENCHMARK(BM_HomeFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HarvestFrame(benchmark::State& state) {
    Main& m = World();
    if (!m.Load() || !m.Play()) return state.SkipWithError("no play could be started");
    for (int i = 0; i < 600; ++i) // a few harvests in: pickups in the air, sources regrowing
        m.Play1();
    const long before = m.gathers;
    long harvesting = 0, frames = 0;
    for (auto _ : state) {
        m.Play1();
        harvesting += m.harvest->IsHarvesting() ? 1 : 0;
        ++frames;
    }
    state.counters["taps"] = static_cast<double>(m.gathers - before);
    state.counters["harvesting"] = frames ? static_cast<double>(harvesting) / static_cast<double>(frames) : 0.0;
    state.counters["objects"] = static_cast<double>(m.scene->ObjectCount());
}
BENCHMARK(BM_HarvestFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Log::SetMinLevel(LogLevel::Error);
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    Assets::SetRoot(TH_ASSETS_DIR);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "th_bench_harvest";
    std::filesystem::create_directories(data);
    Prefs::Open(data.string());
    const int status = bench::RunBenchmarks(argc, argv, [](const bench::TimesReporter& t) {
        std::printf("\nharvest frame / home frame: %.2f   (harvest frame: %.3f ms)\n",
                    t.Ratio("BM_HarvestFrame", "BM_HomeFrame"), t.RealMs("BM_HarvestFrame"));
    });
    World().scene.reset();
    Prefs::Close();
    return status;
}
