// Cost of the scene's per-frame dispatch against a plain loop of virtual calls.
//
// BM_SceneFrame runs whole frames of a scene holding 10,000 behaviours whose
// only work is a trivial Update; BM_VirtualLoop calls a trivial virtual Update
// on 10,000 separately allocated objects. Both run in the same process and the
// ratio of their times is printed at the end ("dispatch ratio: X"), with a
// second one against a loop over objects as big and as scattered as
// components are.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace {

constexpr int kBehaviours = 10000;
constexpr float kFrame = 1.0f / 60.0f;

class Spinner : public th::Component {
public:
    int ticks = 0;

protected:
    void Update() override { ++ticks; }
};

struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainSpinner : Plain {
    int ticks = 0;
    void Update() override { ++ticks; }
};
// A second implementation keeps the loop a real virtual call rather than one
// the compiler can guess and inline.
struct PlainOther : Plain {
    int ticks = 0;
    void Update() override { ticks += 2; }
};

void BM_SceneFrame(benchmark::State& state) {
    th::Scene scene;
    for (int i = 0; i < kBehaviours; ++i)
        scene.CreateObject("Behaviour")->AddComponent<Spinner>();
    for (int i = 0; i < 10; ++i)
        scene.Frame(kFrame); // starts done, lists settled
    for (auto _ : state) {
        scene.Frame(kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_SceneFrame);

void BM_VirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> items;
    items.reserve(kBehaviours);
    for (int i = 0; i < kBehaviours; ++i) {
        if (i % 2)
            items.push_back(std::make_unique<PlainOther>());
        else
            items.push_back(std::make_unique<PlainSpinner>());
    }
    for (auto _ : state) {
        for (const auto& p : items)
            p->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_VirtualLoop);

// The same loop over objects as big as the behaviours and spread through the
// heap the way components are, each next to an allocation the size of its
// scene object: what is left of the ratio against this one is the dispatch
// itself rather than the memory a component and its object take.
template <int Step> struct WideSpinner : Plain {
    char engineState[sizeof(Spinner) - sizeof(void*) - sizeof(int)];
    int ticks = 0;
    void Update() override { ticks += Step; }
};

void BM_VirtualLoopScattered(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> items;
    std::vector<std::unique_ptr<char[]>> owners;
    items.reserve(kBehaviours);
    owners.reserve(kBehaviours);
    for (int i = 0; i < kBehaviours; ++i) {
        owners.push_back(std::make_unique<char[]>(sizeof(th::SceneObject)));
        if (i % 2)
            items.push_back(std::make_unique<WideSpinner<2>>());
        else
            items.push_back(std::make_unique<WideSpinner<1>>());
    }
    for (auto _ : state) {
        for (const auto& p : items)
            p->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_VirtualLoopScattered);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        if (const double r = t.Ratio("BM_SceneFrame", "BM_VirtualLoop"); r > 0)
            std::printf("dispatch ratio: %.2f\n", r);
        if (const double r = t.Ratio("BM_SceneFrame", "BM_VirtualLoopScattered"); r > 0)
            std::printf("dispatch ratio against objects laid out like components: %.2f\n", r);
    });
}
