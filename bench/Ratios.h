#pragma once
// The benchmarks measure against a baseline in the same run and print the
// ratio; this is the shared reporting and main-loop part.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace th::bench {

// Remembers each benchmark's real and CPU time per iteration, in
// milliseconds, while printing as usual. With repetitions the median stands
// for the benchmark; a single run stands for itself.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0;
            Times& t = times_[name];
            if (median || (single && !t.fromMedian)) {
                const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
                t = {r.GetAdjustedRealTime() * toMs, r.GetAdjustedCPUTime() * toMs, median};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // By name ("BM_Frame", "BM_Draw/msaa:4"); 0 when it did not run.
    double RealMs(const std::string& name) const { return Find(name).real; }
    double CpuMs(const std::string& name) const { return Find(name).cpu; }
    // Real time of `of` over that of `base`; 0 when either is missing.
    double Ratio(const std::string& of, const std::string& base) const {
        const double b = RealMs(base);
        return b > 0 ? RealMs(of) / b : 0;
    }

private:
    struct Times {
        double real = 0, cpu = 0;
        bool fromMedian = false;
    };
    Times Find(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? Times{} : it->second;
    }
    std::map<std::string, Times> times_;
};

// Runs the registered benchmarks and hands the times to `report` (which
// prints the ratios). With `repeat`, five repetitions unless the command line
// asks otherwise, because the machine may be busy.
inline int RunBenchmarks(int argc, char** argv, const std::function<void(const TimesReporter&)>& report,
                         bool repeat = true) {
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given |= std::string(argv[i]).starts_with("--benchmark_repetitions");
    if (repeat && !given) args.push_back(reps.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace th::bench
