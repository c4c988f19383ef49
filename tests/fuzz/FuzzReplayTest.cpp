// Replays the fuzz targets' seed corpus and regression inputs through the
// same entry points the libFuzzer executables call (fuzz/FuzzTargets.h), in
// the ordinary build: an input that once crashed a reader stays fixed.
// Inputs still waiting for their fix sit in fuzz/pending and are not replayed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/FuzzTargets.h"

namespace th::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().filename().string().front() != '.') out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const Target* Find(const std::string& name) {
    for (const Target& t : Targets()) {
        if (name == t.name) return &t;
    }
    return nullptr;
}

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const Target& t : Targets())
        names.emplace_back(t.name);
    return names;
}

void Replay(const Target& target, const fs::path& file) {
    // A crash ends the process before gtest reports: name the input first.
    std::fprintf(stderr, "replaying %s\n", file.string().c_str());
    const std::string bytes = Read(file);
    target.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

// Every seed is a well-formed file of its kind: it must load without an
// error, or the target no longer reaches its reader.
TEST_P(FuzzReplay, SeedsLoadClean) {
    const Target* target = Find(GetParam());
    ASSERT_NE(target, nullptr);
    const auto seeds = FilesIn(fs::path(TH_FUZZ_DIR) / "corpus" / GetParam());
    ASSERT_FALSE(seeds.empty()) << "no seed corpus in fuzz/corpus/" << GetParam();
    for (const auto& file : seeds) {
        Replay(*target, file);
        EXPECT_TRUE(target->loadsClean(Read(file))) << file.filename() << " no longer loads cleanly";
    }
}

TEST_P(FuzzReplay, RegressionsRunThrough) {
    const Target* target = Find(GetParam());
    ASSERT_NE(target, nullptr);
    for (const auto& file : FilesIn(fs::path(TH_FUZZ_DIR) / "regressions" / GetParam()))
        Replay(*target, file);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(TargetNames()),
                         [](const auto& info) { return info.param; });

// A folder named after no target would never be replayed.
TEST(FuzzReplayFolders, NameKnownTargets) {
    for (const char* kind : {"corpus", "regressions", "pending"}) {
        std::error_code ec;
        for (fs::directory_iterator it(fs::path(TH_FUZZ_DIR) / kind, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_directory(ec)) continue;
            EXPECT_NE(Find(it->path().filename().string()), nullptr) << "fuzz/" << kind << "/" << it->path().filename();
        }
    }
}

} // namespace
} // namespace th::fuzz
