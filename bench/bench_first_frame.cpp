// The first drawn frame of the main scene, from process start: the game's
// own binary launched headless on a fresh data folder with a script of one
// frame (the home screen is up after it) and a screenshot, less the time of
// writing that PNG (measured here on the same picture). The baseline is the
// same launch with `--frames 1`, which draws nothing. Wall clock, whole
// processes. Mesa's shader cache is the user's (warm after the first launch);
// a second figure gives the launch with an empty one.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Runs the game once with `args` on a fresh data folder; its wall time in seconds, < 0 on failure.
double Launch(const std::vector<std::string>& args, int run, bool freshShaderCache = false) {
    const fs::path data = WorkDir() / ("data" + std::to_string(run));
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
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    std::string cacheSetting;
    std::vector<char*> env = LaunchEnvironment(freshShaderCache, run, cacheSetting);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&io);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(data);
    if (freshShaderCache) fs::remove_all(WorkDir() / ("cache" + std::to_string(run)));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void RunLaunches(benchmark::State& state, const std::vector<std::string>& args, bool freshShaderCache = false) {
    if (!fs::exists(GameBinary())) return state.SkipWithError("the game binary is not built");
    int run = 0;
    for (auto _ : state) {
        const double seconds = Launch(args, run++, freshShaderCache);
        if (seconds < 0) return state.SkipWithError("the game did not run cleanly");
        state.SetIterationTime(seconds);
    }
}

void BM_LaunchWithoutDrawing(benchmark::State& state) {
    RunLaunches(state, {"--frames", "1"});
}
BENCHMARK(BM_LaunchWithoutDrawing)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LaunchToScreenshot(benchmark::State& state) {
    RunLaunches(state, {"--script", (WorkDir() / "shot.txt").string()});
}
BENCHMARK(BM_LaunchToScreenshot)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The same on a machine whose shader cache is empty (the measured row above
// runs with the cache the earlier launches filled, as every launch after the
// first does).
void BM_LaunchToScreenshotFreshShaderCache(benchmark::State& state) {
    RunLaunches(state, {"--script", (WorkDir() / "shot.txt").string()}, true);
}
BENCHMARK(BM_LaunchToScreenshotFreshShaderCache)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
            const double base = t.RealMs("BM_LaunchWithoutDrawing");
            const double shot = t.RealMs("BM_LaunchToScreenshot");
            const double png = t.RealMs("BM_WriteScreenshotPng");
            const double fresh = t.RealMs("BM_LaunchToScreenshotFreshShaderCache");
            if (base > 0 && shot > 0) {
                const double first = shot - png;
                std::printf("\nFirst drawn frame of the main scene from process start: %.0f ms (launch to screenshot "
                            "%.0f ms less %.0f ms writing the PNG); launch without drawing %.0f ms; ratio %.2fx\n",
                            first, shot, png, base, first / base);
            }
            if (fresh > 0 && png > 0) {
                std::printf("The same with an empty shader cache (a machine that never ran the game): %.0f ms\n",
                            fresh - png);
            }
        },
        false);
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return status;
}
