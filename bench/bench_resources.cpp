// The resource loop at scale: one frame of a world of 1,000 sources and
// 2,000 pickups in flight (fixed steps, physics, updates, tweens) against a
// hand-written loop doing the same pickup motion on bare transforms; and
// gathering 100 sources in one frame against copying the same number of
// pickups and gain texts by hand.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "game/persistence/DataManager.h"
#include "game/resources/RESGenerator.h"
#include "game/resources/RESManager.h"

namespace {

// Times the game's pickup flight and gathering against cheaper loops that do the bare motion or
// the bare copies. LoadAssets registers a pickup, its setting, a gain text and a tree from JSON
// text, and each benchmark builds a fresh World from them with the managers, a field of sources
// and one settling frame. Fly then adds the pickups for the flight benchmark, while the gather
// benchmark spawns extra trees beyond the field and calls OnGather on them. The two copying
// benchmarks clear that far strip between rounds, outside the timing. main prints the flight
// frame's time and both ratios.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSources = 1000;
constexpr int kPickups = 2000;

// Runs again for each World, so it unloads the previous set first. Each asset comes after the ones
// it names: Wood names the pickup, and the tree names Wood and the gain text.
void LoadAssets() {
    th::Assets::UnloadAll();
    th::Assets::LoadJsonText("bench/Pickup", R"({"template": {"components": [{"type": "RES"}]}})");
    th::Assets::LoadJsonText("bench/Wood", R"({"type": "RESSettings", "category": "Wood", "prefab": "bench/Pickup"})");
    // The two reference paths start at the root's own name, so renaming the root or a child means
    // changing them as well.
    th::Assets::LoadJsonText("bench/Gain", R"({"template": {"name": "Gain",
        "components": [{"type": "FloatingText", "lifeTime": 1, "_tValue": "Gain/Value", "_iIcon": "Gain/Icon"}],
        "children": [{"name": "Value", "components": [{"type": "Text"}]},
                     {"name": "Icon", "components": [{"type": "Image"}]}]}})");
    // BM_CopiesOfAGatherBaseline copies three pickups for each gain text, so a change to these
    // resource counts has to be carried over there.
    th::Assets::LoadJsonText("bench/Tree", R"({"template": {"name": "Tree", "layer": 8, "components": [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
        {"type": "RESGenerator", "resource": "bench/Wood", "_minResources": 3, "_maxResources": 4,
         "_fxFloatingText": "bench/Gain", "_startPosition": "Tree"}]}})");
}

struct World {
    th::Scene scene;
    // The loaded asset that gets copied, not a tree standing in the scene; the copies are in
    // sources.
    th::RESGenerator* tree = nullptr;
    th::SceneObject* target = nullptr;
    std::vector<th::RESGenerator*> sources;

    World() {
        // Stored values, the clock and the assets live outside the scene, so they are reset here
        // to give each benchmark the same start.
        th::Prefs::DeleteAll();
        th::Time::Reset();
        LoadAssets();
        th::PhysicsWorld::Of(scene);
        // Room for 5,024 tweens, two per pickup and some to spare, so that growth does not fall
        // into a timed frame.
        th::TweenSystem::Of(scene).Reserve(2 * kPickups + 1024);
        // With Awake held back, Resources is filled in before the managers wake.
        scene.BeginDeferAwake();
        scene.CreateObject("DataManager")->AddComponent<th::DataManager>();
        auto* m = scene.CreateObject("RESManager")->AddComponent<th::RESManager>();
        m->Resources = {th::Assets::Load<th::RESSettings>("bench/Wood")};
        scene.EndDeferAwake();
        tree = th::Assets::Load<th::RESGenerator>("bench/Tree");
        target = scene.CreateObject("Character");
        for (int i = 0; i < kSources; ++i) {
            // Forty columns, 3 apart: x runs from -60 to 57 and z from -40 to 32. The cleanups
            // below rely on the field ending well short of z = 70.
            const glm::vec3 at(static_cast<float>(i % 40) * 3.0f - 60.0f, 2, static_cast<float>(i / 40) * 3.0f - 40.0f);
            sources.push_back(th::Instantiate(*tree, at, glm::quat(1, 0, 0, 0)));
        }
        // Runs the new objects' first frame here, ahead of any timing.
        scene.Frame(kFrame);
    }
    // Pickups that fly for ever: a threshold below zero never collects.
    void Fly(int n) {
        th::RESSettings* wood = th::RESManager::GetSetting("Wood");
        th::Random& rng = th::Random::Global();
        for (int i = 0; i < n; ++i) {
            th::RES* p = th::Instantiate(*wood->prefab, rng.InsideUnitSphere() * 30.0f + glm::vec3(0, 3, 0),
                                         glm::quat(1, 0, 0, 0));
            p->object().SetName("Wood");
            p->SetHarvestRadius(-1);
            p->OnSpawn(glm::vec3(0, 2, 0), target);
        }
        // Thirty frames of 1/60 s make half a second of flight before timing starts.
        for (int i = 0; i < 30; ++i)
            scene.Frame(kFrame); // the jumps end
    }
};

void BM_FrameWithPickupsInFlight(benchmark::State& state) {
    World w;
    w.Fly(kPickups);
    for (auto _ : state) {
        w.scene.Frame(kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPickups);
}
BENCHMARK(BM_FrameWithPickupsInFlight)->Unit(benchmark::kMicrosecond);

// The same motion on bare transforms: a growing step toward the target and
// a spin added each frame.
void BM_HandWrittenFlightBaseline(benchmark::State& state) {
    World w;
    std::vector<th::Transform*> nodes;
    // Starts each clock at the half second that Fly has already run, so both flights begin at the
    // same age.
    std::vector<float> times(kPickups, 0.5f);
    th::Random& rng = th::Random::Global();
    for (int i = 0; i < kPickups; ++i) {
        th::SceneObject* o = w.scene.CreateObject("Wood");
        o->transform().SetPosition(rng.InsideUnitSphere() * 30.0f);
        nodes.push_back(&o->transform());
    }
    for (auto _ : state) {
        const glm::vec3 goal = w.target->transform().position();
        for (int i = 0; i < kPickups; ++i) {
            th::Transform& t = *nodes[i];
            times[i] += kFrame;
            const glm::vec3 d = goal - t.position();
            const float len = glm::length(d);
            // The length test avoids dividing by zero at the goal. The step is 0.25 times the
            // clock, about 0.129 units in the first frame (0.25 * 0.5167). It is not cut to the
            // distance left, so an object passes the goal and turns back instead of stopping.
            const glm::vec3 p = t.position() + (len > 1e-5f ? d / len : glm::vec3(0)) * (0.25f * times[i]);
            t.SetPosition(p);
            // The angles are in radians, and multiplying on the right turns the object about its
            // own axes.
            t.SetLocalRotation(t.localRotation() * glm::quat(glm::vec3(0.01f, 0.02f, 0.03f)));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPickups);
}
BENCHMARK(BM_HandWrittenFlightBaseline)->Unit(benchmark::kMicrosecond);

void BM_Gather100InOneFrame(benchmark::State& state) {
    World w;
    th::LogCapture quiet;
    for (auto _ : state) {
        // Spawning the trees is not part of a gather, so it is left out of the time. They stand at
        // z = 80, clear of the field.
        state.PauseTiming();
        std::vector<th::RESGenerator*> batch;
        for (int i = 0; i < 100; ++i)
            batch.push_back(th::Instantiate(*w.tree, glm::vec3(i, 2, 80), glm::quat(1, 0, 0, 0)));
        state.ResumeTiming();
        for (th::RESGenerator* g : batch)
            g->OnGather(w.target);
        w.scene.Frame(kFrame);
        state.PauseTiming();
        // Removes what this round left in the far strip, going by name and position. The null test
        // is needed because the list of roots may hold empty entries.
        for (th::SceneObject* r : w.scene.roots())
            if (r && (r->name() == "Wood" || r->name() == "Gain" || r->name() == "Tree"))
                if (r->transform().position().z > 70) w.scene.Destroy(r);
        // An untimed frame lets the scene drop the destroyed objects, so the next round does not
        // pay for them.
        w.scene.Frame(kFrame);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Gather100InOneFrame)->Unit(benchmark::kMicrosecond);

// The copies alone: 300 pickups and 100 gain texts, one frame.
void BM_CopiesOfAGatherBaseline(benchmark::State& state) {
    World w;
    // Both assets are looked up once before the loop, so the timing covers copying and not finding
    // them.
    th::RESSettings* wood = th::RESManager::GetSetting("Wood");
    th::Template* gain = th::Assets::LoadTemplate("bench/Gain");
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            th::Instantiate(*gain, glm::vec3(i, 3, 80), glm::quat(1, 0, 0, 0));
            for (int k = 0; k < 3; ++k)
                th::Instantiate(*wood->prefab, glm::vec3(i, 3, 80), glm::quat(1, 0, 0, 0));
        }
        w.scene.Frame(kFrame);
        state.PauseTiming();
        // Position alone is enough here: the sources end at z = 32, and the copies were made at z
        // = 80.
        for (th::SceneObject* r : w.scene.roots())
            if (r && r->transform().position().z > 70) w.scene.Destroy(r);
        w.scene.Frame(kFrame);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopiesOfAGatherBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        std::printf("frame of 1,000 sources and 2,000 pickups in flight: %.3f ms\n",
                    t.RealMs("BM_FrameWithPickupsInFlight"));
        // A ratio that is not positive prints nothing. The frame also steps the 1,000 sources,
        // which the hand-written loop leaves alone, so the figure is more than the cost of the
        // flight.
        if (const double r = t.Ratio("BM_FrameWithPickupsInFlight", "BM_HandWrittenFlightBaseline"); r > 0)
            std::printf("frame with pickups in flight / hand-written flight: %.2f\n", r);
        if (const double r = t.Ratio("BM_Gather100InOneFrame", "BM_CopiesOfAGatherBaseline"); r > 0)
            std::printf("gathering 100 sources / copying their pickups and texts: %.2f\n", r);
    });
}
