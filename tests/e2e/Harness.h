#pragma once
// Drives the real timberholm binary: writes a script into a fresh folder,
// runs the binary headless against a test scene with its own data folder,
// and captures stdout, stderr and the exit code.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace th::e2e {

using Json = nlohmann::ordered_json;

struct RunResult {
    int exitCode = -1; // -1 when the process did not exit normally
    int signal = 0;    // the signal that ended it, if one did
    bool timedOut = false;
    std::string out;
    std::string err;

    // Every stdout line as JSON; a line that is not JSON fails the test
    // (everything but dump and prefs belongs on stderr).
    std::vector<Json> Lines() const;
};

struct RunSpec {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env; // added to the environment
    double timeoutSeconds = 60;
    // Called with the child's pid once it runs, on a helper thread (send signals).
    std::function<void(int pid)> whileRunning;
    // Called with each whole stdout line as it arrives, on the test's thread,
    // while the child still runs (act on what the game reports, e.g. a kill).
    std::function<void(const std::string& line, int pid)> onLine;
};

RunResult RunBinary(const RunSpec& launch);

// A test scene under tests/e2e/scenes.
std::string ScenePath(const std::string& name);

// Fixture: a temporary folder per test, with the data folder inside it.
class E2eTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dir() const { return dir_; }
    std::string dataDir() const { return (dir_ / "data").string(); }
    std::string scriptPath() const { return (dir_ / "script.txt").string(); }

    // Writes `script` and runs it headless on `scene` with this test's data folder.
    RunResult Run(const std::string& script, std::vector<std::string> extraArgs = {},
                  const std::string& scene = "Probe.json");
    // The same on the shipped main scene (assets/scenes/Main.json).
    RunResult RunMain(const std::string& script, std::vector<std::string> extraArgs = {}, double timeoutSeconds = 60);
    // The first stdout line of a script's run (fails when there is none).
    Json RunOne(const std::string& script, std::vector<std::string> extraArgs = {});
    void WriteFile(const std::filesystem::path& file, const std::string& text) const;

private:
    std::filesystem::path dir_;
};

// The fields of the first component of `type` in a dumped object.
Json FieldsOf(const Json& dumped, const std::string& type = "InputProbe");

} // namespace th::e2e
