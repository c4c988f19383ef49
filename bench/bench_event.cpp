// Cost of invoking an event with 10 listeners against 10 direct calls of the
// same functions, in the same run; the ratios are printed at the end
// ("event ratio: X" for object + member listeners, "token event ratio: X" for
// listeners added as lambdas).
#include <benchmark/benchmark.h>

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
        for (Counter& c : counters) c.Add(v);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_DirectCalls);

void BM_EventMemberListeners(benchmark::State& state) {
    Counter counters[kListeners];
    th::Event<int> event;
    for (Counter& c : counters) event.AddListener(&c, &Counter::Add);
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
    for (Counter& c : counters) event.AddListener([&c](int v) { c.Add(v); });
    int v = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        event.Invoke(v);
    }
    state.SetItemsProcessed(state.iterations() * kListeners);
}
BENCHMARK(BM_EventTokenListeners);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark; a single run
        // stands for itself.
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[name] = r.GetAdjustedRealTime();
                medians.insert(name);
            } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians.count(name)) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Ratio(const std::string& of, const std::string& base) const {
        const auto a = times.find(of), b = times.find(base);
        return a == times.end() || b == times.end() || b->second <= 0 ? 0 : a->second / b->second;
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char** argv) {
    // The machine may be busy: by default take the median of a few repetitions.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5";
    bool given = false;
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).starts_with("--benchmark_repetitions");
    if (!given) args.push_back(reps.data());
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const double r = reporter.Ratio("BM_EventMemberListeners", "BM_DirectCalls"); r > 0) {
        std::printf("event ratio: %.2f\n", r);
    }
    if (const double r = reporter.Ratio("BM_EventTokenListeners", "BM_DirectCalls"); r > 0) {
        std::printf("token event ratio: %.2f\n", r);
    }
    return 0;
}
