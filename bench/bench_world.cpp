// The built world at a pause and at start-up, against the stock save of the
// same run:
// - one pause with 1,000 buildings and 1,000 sites standing (the stock, the
//   buildings and the sites written in one save point) against a pause with
//   the stock alone (goal: the world's pause within 20 ms);
// - the first frame of a launch that re-creates those 2,000 objects from the
//   store (goal: within 50 ms), beside the same stock save.
// Prints "world save (1000 buildings + 1000 sites): X ms, Y x the stock save"
// and "world load (1000 buildings + 1000 sites): X ms, Y x the stock save".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"
#include "engine/tween/TweenSystem.h"
#include "game/building/Builder.h"
#include "game/persistence/DataManager.h"
#include "game/resources/RESManager.h"

namespace {

namespace fs = std::filesystem;
using namespace th;

constexpr int kCount = 1000;

std::string TempDir(const char* name) {
    const fs::path p = fs::temp_directory_path() / ("th-bench-world-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// The main scene's managers and Builder, with the shipped catalogue.
struct World {
    std::unique_ptr<Scene> scene;
    DataManager* data = nullptr;

    World() {
        scene = std::make_unique<Scene>();
        scene->AddSystem(std::make_unique<PrefsDispatch>());
        TweenSystem::Of(*scene);
        scene->BeginDeferAwake();
        data = scene->CreateObject("DataManager")->AddComponent<DataManager>();
        auto* res = scene->CreateObject("RESManager")->AddComponent<RESManager>();
        for (const char* r : {"Log", "Plank", "Stone", "Pebbles", "Flower"})
            res->Resources.emplace_back(Assets::Load<RESSettings>(std::string("resources/") + r));
        scene->EndDeferAwake();
        const nlohmann::json tpl = {
            {"template",
             {{"name", "Builder"},
              {"components",
               {{{"type", "Grid"}, {"cellSize", {1, 1, 1}}},
                {{"type", "Builder"},
                 {"grid", "Builder"},
                 {"_constructionsSettings", {"constructions/Hut", "constructions/Fence", "constructions/House"}},
                 {"_constructionsSites",
                  {"templates/sites/HutSite", "templates/sites/FenceSite", "templates/sites/HouseSite"}}}}}}}};
        auto* t = dynamic_cast<Template*>(Assets::LoadJsonText("bench/Builder", tpl.dump()));
        th::Instantiate(*t);
    }
    ~World() {
        scene->DestroyAll();
        scene.reset();
    }

    // 1,000 buildings and 1,000 half-paid sites spread over a grid.
    void Populate() {
        const char* types[] = {"Hut", "Fence", "House"};
        for (int i = 0; i < kCount; ++i) {
            const JSONVector3 at{static_cast<float>(i % 40) * 4.0f, 0, static_cast<float>(i / 40) * 4.0f};
            Builder::Load(Construction::Serializer{types[i % 3], at, {0, static_cast<float>(90 * (i % 4)), 0}});
            const std::string type = types[(i + 1) % 3];
            Builder::Load(
                ConstructionSite::Serializer{type + "Site", type, {at.x + 2, 0, at.z + 2}, {0, 0, 0}, {3, 1, 2}});
        }
    }
};

void Prepare() {
    Log::SetMinLevel(LogLevel::Error);
    Assets::SetRoot(TH_ASSETS_DIR);
}

void PauseBench(benchmark::State& state, bool withWorld) {
    Prepare();
    const std::string dir = TempDir(withWorld ? "pause-world" : "pause-stock");
    Prefs::Open(dir);
    {
        World w;
        w.scene->Frame(1.0f / 60.0f);
        if (withWorld) w.Populate();
        RESManager::Add("Log", 12);
        RESManager::Add("Stone", 7);
        for (auto _ : state) {
            // A harvest since the last pause: the stock has something to write.
            RESManager::Add("Log", 1);
            w.scene->Pause(true);
            w.scene->Pause(false);
        }
        if (withWorld && w.data->constructions.size() != kCount) state.SkipWithError("world not built");
    }
    Prefs::Close();
    fs::remove_all(dir);
}

void BM_PauseStockOnly(benchmark::State& state) {
    PauseBench(state, false);
}
BENCHMARK(BM_PauseStockOnly)->Unit(benchmark::kMillisecond);

void BM_PauseWithWorld(benchmark::State& state) {
    PauseBench(state, true);
}
BENCHMARK(BM_PauseWithWorld)->Unit(benchmark::kMillisecond);

// The first frame of a launch: DataManager re-creates everything stored.
void BM_StartWithWorld(benchmark::State& state) {
    Prepare();
    const std::string dir = TempDir("start");
    Prefs::Open(dir);
    {
        World w;
        w.scene->Frame(1.0f / 60.0f);
        w.Populate();
        w.scene->Pause(true);
    }
    std::size_t built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        state.ResumeTiming();
        w->scene->Frame(1.0f / 60.0f);
        state.PauseTiming();
        built = w->data->constructions.size() + w->data->constructionSites.size();
        w.reset();
        state.ResumeTiming();
    }
    if (built != 2 * kCount) state.SkipWithError("world not re-created");
    Prefs::Close();
    fs::remove_all(dir);
}
BENCHMARK(BM_StartWithWorld)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        const double stock = t.RealMs("BM_PauseStockOnly");
        std::printf("stock save (one pause): %.3f ms\n", stock);
        if (const double r = t.Ratio("BM_PauseWithWorld", "BM_PauseStockOnly"); r > 0)
            std::printf("world save (1000 buildings + 1000 sites): %.3f ms, %.2f x the stock save (goal <= 20 ms)\n",
                        t.RealMs("BM_PauseWithWorld"), r);
        if (const double r = t.Ratio("BM_StartWithWorld", "BM_PauseStockOnly"); r > 0)
            std::printf("world load (1000 buildings + 1000 sites): %.3f ms, %.2f x the stock save (goal <= 50 ms)\n",
                        t.RealMs("BM_StartWithWorld"), r);
    });
}
