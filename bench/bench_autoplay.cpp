// The game playing its own loop headless (--autoplay) from a fresh data
// folder, launched as the player's binary: the whole process, spawn to exit,
// against a launch that runs the same number of frames on the home screen
// (--frames N), so the ratio is what harvesting, building and the autoplay's
// own decisions cost over an idle game. The autoplay's speed against real
// time (game seconds over its wall clock, from its summary) is printed too.
// Medians of the launches (the machine is shared).
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// build/<preset>/bench/bench_autoplay -> build/<preset>/timberholm
fs::path GameBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "timberholm";
}

fs::path WorkDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("th_autoplay_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

struct Launch {
    double wholeSeconds = -1; // spawn to exit
    double gameSeconds = 0, wallSeconds = 0;
    long frames = 0;
};

// Runs the game headless with `args` on a fresh data folder; wholeSeconds < 0 on failure.
Launch Run(const std::vector<std::string>& args) {
    const fs::path data = WorkDir() / "data";
    const fs::path out = WorkDir() / "stdout";
    fs::remove_all(data);
    std::vector<std::string> all{GameBinary().string(), "--headless", "--data-dir", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    Launch l;
    if (spawned != 0) return l;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return l;
    l.wholeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::sscanf(line.c_str(), "  game time: %lf s in %ld frames", &l.gameSeconds, &l.frames);
        std::sscanf(line.c_str(), "  wall clock: %lf s", &l.wallSeconds);
    }
    return l;
}

std::vector<Launch>& Autoplays() {
    static std::vector<Launch> all;
    return all;
}

void BM_Autoplay(benchmark::State& state) {
    if (!fs::exists(GameBinary())) return state.SkipWithError("the game binary is not built");
    for (auto _ : state) {
        const Launch l = Run({"--autoplay"});
        if (l.wholeSeconds < 0 || l.frames <= 0) return state.SkipWithError("the autoplay did not succeed");
        Autoplays().push_back(l);
        state.SetIterationTime(l.wholeSeconds);
    }
}
BENCHMARK(BM_Autoplay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HomeScreenFrames(benchmark::State& state) {
    if (Autoplays().empty()) return state.SkipWithError("no autoplay ran to count its frames");
    const long frames = Autoplays().back().frames;
    for (auto _ : state) {
        const Launch l = Run({"--frames", std::to_string(frames)});
        if (l.wholeSeconds < 0) return state.SkipWithError("the game did not run cleanly");
        state.SetIterationTime(l.wholeSeconds);
    }
}
BENCHMARK(BM_HomeScreenFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int status = th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& r) {
        std::vector<double> speed, game, wall;
        for (const Launch& l : Autoplays()) {
            if (l.wallSeconds > 0) speed.push_back(l.gameSeconds / l.wallSeconds);
            game.push_back(l.gameSeconds);
            wall.push_back(l.wallSeconds);
        }
        std::printf("\nAutoplay from a fresh data folder, whole process against the same frames on the home "
                    "screen: %.2fx\n",
                    r.Ratio("BM_Autoplay", "BM_HomeScreenFrames"));
        std::printf("Autoplay speed against real time: %.1fx (%.2f game s in %.3f s of wall clock; goal 50x)\n",
                    Median(speed), Median(game), Median(wall));
    });
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return status;
}
