// Cost of the scene's per-frame dispatch against a plain loop of virtual calls.
//
// BM_SceneFrame runs whole frames of a scene holding N behaviours (10,000 and
// 100,000) whose only work is a trivial Update; BM_VirtualLoop calls a trivial
// virtual Update on N separately allocated objects. Both run in the same
// process and the ratio of their times is printed at the end for each N
// ("dispatch ratio at N: X"), with a second one against a loop over objects
// as big and as scattered as components are.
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

constexpr int kSizes[] = {10000, 100000};
constexpr float kFrame = 1.0f / 60.0f;

class Spinner : public th::Component {
public:
    int ticks = 0;

protected:
    void Update() override { ++ticks; }
};
// Two kinds alternate, as in the plain loops below, so neither side gets a
// call the branch predictor always guesses.
class OtherSpinner : public Spinner {
protected:
    void Update() override { ticks += 2; }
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
    const auto behaviours = static_cast<int>(state.range(0));
    th::Scene scene;
    for (int i = 0; i < behaviours; ++i) {
        th::SceneObject* o = scene.CreateObject("Behaviour");
        if (i % 2)
            o->AddComponent<OtherSpinner>();
        else
            o->AddComponent<Spinner>();
    }
    for (int i = 0; i < 10; ++i)
        scene.Frame(kFrame); // starts done, lists settled
    for (auto _ : state) {
        scene.Frame(kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * behaviours);
}
BENCHMARK(BM_SceneFrame)->Arg(kSizes[0])->Arg(kSizes[1]);

void BM_VirtualLoop(benchmark::State& state) {
    const auto behaviours = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Plain>> items;
    items.reserve(behaviours);
    for (int i = 0; i < behaviours; ++i) {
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
    state.SetItemsProcessed(state.iterations() * behaviours);
}
BENCHMARK(BM_VirtualLoop)->Arg(kSizes[0])->Arg(kSizes[1]);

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
    const auto behaviours = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Plain>> items;
    std::vector<std::unique_ptr<char[]>> owners;
    items.reserve(behaviours);
    owners.reserve(behaviours);
    for (int i = 0; i < behaviours; ++i) {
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
    state.SetItemsProcessed(state.iterations() * behaviours);
}
BENCHMARK(BM_VirtualLoopScattered)->Arg(kSizes[0])->Arg(kSizes[1]);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        for (const int n : kSizes) {
            const std::string arg = "/" + std::to_string(n);
            if (const double r = t.Ratio("BM_SceneFrame" + arg, "BM_VirtualLoop" + arg); r > 0)
                std::printf("dispatch ratio at %d: %.2f\n", n, r);
            if (const double r = t.Ratio("BM_SceneFrame" + arg, "BM_VirtualLoopScattered" + arg); r > 0)
                std::printf("dispatch ratio at %d against objects laid out like components: %.2f\n", n, r);
        }
    });
}
