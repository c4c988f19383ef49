// The first drawn frame of the main scene, from process start: the game's
// own binary launched headless on a fresh data folder with a script of one
// frame (the home screen is up after it) and a screenshot. The game, with
// TH_REPORT_FIRST_FRAME=1, prints when its first frame is drawn (the driver's
// work finished) in ms after its main, and main's monotonic time; the figure
// is from our spawn of the process to that point (exec and the dynamic
// loader included). The baseline is a launch with `--frames 1`, which draws
// nothing, to the end of its first frame the same way. Medians of the
// launches (the machine is shared). The whole process, spawn to exit less
// the PNG writing, is printed alongside (the earlier form of this figure).
// Mesa's shader cache is the user's (warm after the first launch); a second
// figure gives the launch with an empty one.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// build/<preset>/bench/bench_first_frame -> build/<preset>/timberholm
fs::path GameBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "timberholm";
}

fs::path WorkDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("th_first_frame_" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::ofstream(d / "shot.txt") << "frames 1\nscreenshot \"" << (d / "first.png").string() << "\"\nquit\n";
        return d;
    }();
    return dir;
}

// The environment of a launch: ours, or ours with Mesa's shader cache in an
// empty folder of its own (a machine that never ran the game: every shader
// variant is compiled by LLVM in the launch).
std::vector<char*> LaunchEnvironment(bool freshShaderCache, int run, std::string& cacheSetting) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (freshShaderCache && (v.starts_with("MESA_SHADER_CACHE_DIR=") || v.starts_with("MESA_GLSL_CACHE_DIR=") ||
                                 v.starts_with("MESA_SHADER_CACHE_DISABLE=")))
            continue;
        env.push_back(*e);
    }
    if (freshShaderCache) {
        const fs::path cache = WorkDir() / ("cache" + std::to_string(run));
        fs::remove_all(cache);
        cacheSetting = "MESA_SHADER_CACHE_DIR=" + cache.string();
        env.push_back(cacheSetting.data());
    }
    env.push_back(nullptr);
    return env;
}

double MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct LaunchTimes {
    double firstFrameMs = -1; // spawn to the reported line (the frame's end)
    double wholeMs = -1;      // spawn to exit
};

// "first frame <what>: <ms> ms after main (main at <ms> ms monotonic)" in
// the game's stderr: spawn to that moment, < 0 when it is missing.
double ReportedMs(const fs::path& log, std::string_view what, double spawnMs) {
    std::ifstream in(log);
    const std::string prefix = "first frame " + std::string(what) + ": ";
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(prefix)) continue;
        double afterMain = 0, mainAt = 0;
        const std::string fmt = prefix + "%lf ms after main (main at %lf ms monotonic)";
        if (std::sscanf(line.c_str(), fmt.c_str(), &afterMain, &mainAt) == 2) return mainAt - spawnMs + afterMain;
    }
    return -1;
}

// Runs the game once with `args` on a fresh data folder; empty times on failure.
LaunchTimes Launch(const std::vector<std::string>& args, std::string_view what, int run,
                   bool freshShaderCache = false) {
    const fs::path data = WorkDir() / ("data" + std::to_string(run));
    const fs::path log = WorkDir() / ("stderr" + std::to_string(run));
    fs::remove_all(data);
    std::vector<std::string> all{GameBinary().string(), "--headless", "--data-dir", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string cacheSetting;
    std::vector<char*> env = LaunchEnvironment(freshShaderCache, run, cacheSetting);
    env.insert(env.end() - 1, const_cast<char*>("TH_REPORT_FIRST_FRAME=1"));
    const double start = MonotonicMs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&io);
    if (spawned != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    LaunchTimes t;
    t.wholeMs = MonotonicMs() - start;
    t.firstFrameMs = ReportedMs(log, what, start);
    fs::remove_all(data);
    fs::remove(log);
    if (freshShaderCache) fs::remove_all(WorkDir() / ("cache" + std::to_string(run)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return t;
}

// Every launch's times by benchmark, for the medians printed at the end.
std::map<std::string, std::vector<LaunchTimes>>& AllLaunches() {
    static std::map<std::string, std::vector<LaunchTimes>> all;
    return all;
}

void RunLaunches(benchmark::State& state, const std::string& bench, const std::vector<std::string>& args,
                 std::string_view what, bool freshShaderCache = false) {
    if (!fs::exists(GameBinary())) return state.SkipWithError("the game binary is not built");
    static int run = 0;
    for (auto _ : state) {
        const LaunchTimes t = Launch(args, what, run++, freshShaderCache);
        if (t.wholeMs < 0) return state.SkipWithError("the game did not run cleanly");
        if (t.firstFrameMs < 0) return state.SkipWithError("the game printed no first-frame line");
        AllLaunches()[bench].push_back(t);
        state.SetIterationTime(t.firstFrameMs / 1e3);
    }
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double MedianOf(const std::string& bench, double LaunchTimes::*field) {
    std::vector<double> v;
    for (const LaunchTimes& t : AllLaunches()[bench])
        v.push_back(t.*field);
    return Median(v);
}

void BM_LaunchWithoutDrawing(benchmark::State& state) {
    RunLaunches(state, "BM_LaunchWithoutDrawing", {"--frames", "1"}, "stepped");
}
BENCHMARK(BM_LaunchWithoutDrawing)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_LaunchToFirstDrawnFrame(benchmark::State& state) {
    RunLaunches(state, "BM_LaunchToFirstDrawnFrame", {"--script", (WorkDir() / "shot.txt").string()}, "drawn");
}
BENCHMARK(BM_LaunchToFirstDrawnFrame)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The same on a machine whose shader cache is empty (the measured row above
// runs with the cache the earlier launches filled, as every launch after the
// first does).
void BM_LaunchToFirstDrawnFrameFreshShaderCache(benchmark::State& state) {
    RunLaunches(state, "BM_LaunchToFirstDrawnFrameFreshShaderCache", {"--script", (WorkDir() / "shot.txt").string()},
                "drawn", true);
}
BENCHMARK(BM_LaunchToFirstDrawnFrameFreshShaderCache)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Writing the screenshot the launches took, the part of them that is not drawing.
void BM_WriteScreenshotPng(benchmark::State& state) {
    const std::unique_ptr<th::Texture> shot = th::Texture::LoadFile((WorkDir() / "first.png").string());
    if (!shot) return state.SkipWithError("no screenshot was taken");
    const std::string out = (WorkDir() / "again.png").string();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        shot->SavePng(out);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_WriteScreenshotPng)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    th::Log::SetMinLevel(th::LogLevel::Warning);
    const int status = th::bench::RunBenchmarks(
        argc, argv,
        [](const th::bench::TimesReporter& t) {
            constexpr double kGoalMs = 200;
            const double base = MedianOf("BM_LaunchWithoutDrawing", &LaunchTimes::firstFrameMs);
            const double first = MedianOf("BM_LaunchToFirstDrawnFrame", &LaunchTimes::firstFrameMs);
            const double fresh = MedianOf("BM_LaunchToFirstDrawnFrameFreshShaderCache", &LaunchTimes::firstFrameMs);
            const double png = t.RealMs("BM_WriteScreenshotPng");
            if (base > 0 && first > 0) {
                std::printf("\nFirst drawn frame of the main scene from process start: %.0f ms (goal %.0f ms: %s); "
                            "first frame of a launch without drawing %.0f ms; ratio %.2fx\n",
                            first, kGoalMs, first <= kGoalMs ? "met" : "not met", base, first / base);
                const double whole = MedianOf("BM_LaunchToFirstDrawnFrame", &LaunchTimes::wholeMs);
                const double wholeBase = MedianOf("BM_LaunchWithoutDrawing", &LaunchTimes::wholeMs);
                std::printf("Whole process, spawn to exit: %.0f ms less %.0f ms writing the PNG = %.0f ms; "
                            "without drawing %.0f ms; ratio %.2fx\n",
                            whole, png, whole - png, wholeBase, (whole - png) / wholeBase);
            }
            if (fresh > 0)
                std::printf("The same with an empty shader cache (a machine that never ran the game): %.0f ms\n",
                            fresh);
        },
        false);
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return status;
}
