// Creating then destroying N root objects (each with one behaviour), at N =
// 500, 2,000, 8,000 and 32,000, and the same N as the children of one parent.
// Each object costs the scene the same however many there are, so the cost
// per object stays flat: for each shape a line prints the cost per object at
// the largest N over that at the smallest.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace {

constexpr int kSizes[] = {500, 2000, 8000, 32000};

class Ticker : public th::Component {
public:
    int ticks = 0;

protected:
    void Update() override { ++ticks; }
};

// Created in one frame and destroyed in a later one, in creation order, the
// way a wave of pickups comes and goes: Destroy, then the frame that ends it.
void BM_CreateDestroy(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    th::Scene scene;
    std::vector<th::SceneObject*> made(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            made[i] = scene.CreateObject("Pickup");
            made[i]->AddComponent<Ticker>();
        }
        for (std::size_t i = 0; i < n; ++i)
            scene.Destroy(made[i]);
        scene.Frame(0.0f);
        benchmark::DoNotOptimize(scene.ObjectCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_CreateDestroy)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Arg(kSizes[3]);

// The same objects as children of one parent, torn down with it (a spawner
// and its pickups, or a scene being left).
void BM_CreateDestroyChildren(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    th::Scene scene;
    for (auto _ : state) {
        th::SceneObject* parent = scene.CreateObject("Spawner");
        for (std::size_t i = 0; i < n; ++i)
            scene.CreateObject("Pickup", parent)->AddComponent<Ticker>();
        scene.Destroy(parent);
        scene.Frame(0.0f);
        benchmark::DoNotOptimize(scene.ObjectCount());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_CreateDestroyChildren)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Arg(kSizes[3]);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        for (const char* name : {"BM_CreateDestroy", "BM_CreateDestroyChildren"}) {
            const bool children = std::string(name) != "BM_CreateDestroy";
            const char* what = children ? "children of one parent" : "root objects";
            auto perObjectUs = [&](int n) { return t.RealMs(std::string(name) + "/" + std::to_string(n)) * 1e3 / n; };
            for (const int n : kSizes)
                std::printf("create+destroy %s, per object at %d: %.3f us\n", what, n, perObjectUs(n));
            const double small = perObjectUs(kSizes[0]);
            if (small > 0)
                std::printf("create+destroy %s, per object, largest / smallest N: %.2f\n", what,
                            perObjectUs(kSizes[3]) / small);
        }
    });
}
