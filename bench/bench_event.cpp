// Cost of invoking an event with 10 listeners against 10 direct calls of the
// same functions, in the same run; the ratios are printed at the end
// ("event ratio: X" for object + member listeners, "token event ratio: X" for
// listeners added as lambdas).
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace {

constexpr int kListeners = 10;

struct Counter {
    int total = 0;
    // Out of line, so the direct calls stay calls as the event's are.
    [[gnu::noinline]] void Add(int v) {
        total += v;
        benchmark::DoNotOptimize(total);
    }
};

void BM_DirectCalls(benchmark::State& state) {
    Counter counters[kListeners];
    int v = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        for (Counter& c : counters)
            c.Add(v);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_DirectCalls);

void BM_EventMemberListeners(benchmark::State& state) {
    Counter counters[kListeners];
    th::Event<int> event;
    for (Counter& c : counters)
        event.AddListener(&c, &Counter::Add);
    int v = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        event.Invoke(v);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_EventMemberListeners);

void BM_EventTokenListeners(benchmark::State& state) {
    Counter counters[kListeners];
    th::Event<int> event;
    for (Counter& c : counters)
        event.AddListener([&c](int v) { c.Add(v); });
    int v = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        event.Invoke(v);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_EventTokenListeners);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        if (const double r = t.Ratio("BM_EventMemberListeners", "BM_DirectCalls"); r > 0)
            std::printf("event ratio: %.2f\n", r);
        if (const double r = t.Ratio("BM_EventTokenListeners", "BM_DirectCalls"); r > 0)
            std::printf("token event ratio: %.2f\n", r);
    });
}
