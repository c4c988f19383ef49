// The command line: what each option sets up, and the refusals.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Harness.h"

namespace th::e2e {
namespace {

using ::testing::HasSubstr;

// Launches the real binary with different command lines and judges each run by its exit code, its
// two output streams and what it leaves on disk. Where the fixture's usual arguments suit the
// option under test, a script and a few extra options are enough; the other tests fill in a
// RunSpec by hand, so that nothing but the listed arguments decides the result. A run without a
// script prints nothing to check, so a second launch with a "prefs" script then reads back what
// the first one stored when it quit.
class Options : public E2eTest {};

TEST_F(Options, SizeSeedAndReachabilityReachTheEngine) {
    const Json a = FieldsOf(RunOne("frames 1\ndump Probe\n", {"--size", "720x1280", "--seed", "42", "--offline"}));
    EXPECT_EQ(a["screen"], Json::parse("[720.0, 1280.0]"));
    EXPECT_EQ(a["reachable"], false);

    // Size and reachability differ from the first run while the seed stays 42, so an equal draw
    // can only come from the seed.
    const Json b = FieldsOf(RunOne("frames 1\ndump Probe\n", {"--seed", "42", "--online"}));
    EXPECT_EQ(b["screen"], Json::parse("[1248.0, 2688.0]")) << "the reference screen by default";
    EXPECT_EQ(b["reachable"], true);
    EXPECT_EQ(b["randomAtStart"], a["randomAtStart"]) << "same seed, same draws";

    // A draw that ignored the seed would pass the equality above; 43 has to change it.
    const Json c = FieldsOf(RunOne("frames 1\ndump Probe\n", {"--seed", "43"}));
    EXPECT_NE(c["randomAtStart"], a["randomAtStart"]);
}

TEST_F(Options, FramesLimitRunsThatManyFramesThenQuits) {
    RunSpec launch;
    launch.args = {"--headless", "--data-dir", dataDir(), "--scene", ScenePath("Probe.json"), "--frames", "12"};
    const RunResult r = RunBinary(launch);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // This launch prints the store while its script is still running, before its own quit, so the
    // values are those of the 12-frame run.
    const Json prefs = Run("prefs\n").Lines().at(0);
    EXPECT_EQ(prefs["InputProbe.framesAtQuit"], 12);
    EXPECT_EQ(prefs["InputProbe.quits"], 1);
}

TEST_F(Options, ASignalClosesTheAppWithItsQuitHandlers) {
    // No script and no limit: it runs until told to stop.
    RunSpec launch;
    launch.args = {"--headless", "--data-dir", dataDir(), "--scene", ScenePath("Probe.json")};
    const std::filesystem::path db = std::filesystem::path(dataDir()) / "prefs.db";
    // The path is captured by value. The poll is bounded at 2000 tries of 5 ms, about 10 seconds,
    // after which the signal is sent regardless and the run cannot wait forever.
    launch.whileRunning = [db](int pid) {
        // The store exists once start-up (and the signal handlers) are done.
        for (int i = 0; i < 2000 && !std::filesystem::exists(db); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Then the scene loads and frames run (unpaced headless); leave room
        // for a slow sanitizer build before the signal.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        kill(pid, SIGTERM);
    };
    const RunResult r = RunBinary(launch);
    // SIGTERM is 15, so the code is 143, the shell's convention. The process has to return it by
    // itself: one ended by the signal's default action would never reach its quit handlers.
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
    const Json prefs = Run("prefs\n").Lines().at(0);
    EXPECT_EQ(prefs["InputProbe.quits"], 1);
    // Unpaced frames make the count depend on the machine, so only a lower bound holds.
    EXPECT_GT(prefs["InputProbe.framesAtQuit"].get<int>(), 0);
}

TEST_F(Options, AssetsRootGivesTheDefaultScene) {
    const std::filesystem::path assets = dir() / "assets";
    WriteFile(assets / "scenes" / "Main.json",
              R"({ "objects": [ { "name": "Home", "components": [ { "type": "InputProbe" } ] } ] })");
    WriteFile(scriptPath(), "frames 1\ndump Home\n");
    RunSpec launch;
    // With no --scene, the object named Home can only come from scenes/Main.json under the given
    // root.
    launch.args = {"--headless", "--assets", assets.string(), "--data-dir", dataDir(), "--script", scriptPath()};
    const RunResult r = RunBinary(launch);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FieldsOf(r.Lines().at(0))["frames"], 1);
}

TEST_F(Options, TheDataFolderDefaultsToTheUsersOne) {
    WriteFile(scriptPath(), "call Probe InputProbe.Mark\n");
    RunSpec launch;
    launch.args = {"--headless", "--scene", ScenePath("Probe.json"), "--script", scriptPath()};
    // Without --data-dir the folder follows the environment; pointing it into the test's directory
    // keeps the user's real data untouched.
    launch.env = {{"XDG_DATA_HOME", (dir() / "xdg").string()}};
    const RunResult r = RunBinary(launch);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir() / "xdg" / "timberholm" / "prefs.db"));
}

TEST_F(Options, Refusals) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const std::string scene = ScenePath("Probe.json");
    const std::string data = dataDir();
    // The script exists, so the rows that name it are refused for their combination of options and
    // not for a missing file.
    WriteFile(scriptPath(), "frames 1\n");
    const std::string script = scriptPath();
    // Code 2 marks a command line that is wrong in itself, code 1 a well-formed one whose file
    // cannot be read. "0x10" has the right shape but a width of 0, and is refused like "720",
    // which has no height.
    const Case cases[] = {
        {{"--headless", "--bogus"}, 2, "unknown option --bogus"},
        {{"--headless", "stray"}, 2, "unexpected argument 'stray'"},
        {{"--headless", "--fps", "0"}, 2, "option --fps: expected a whole number from 1 to 1000, got '0'"},
        {{"--headless", "--size", "720"}, 2, "option --size: expected WIDTHxHEIGHT"},
        {{"--headless", "--size=0x10"}, 2, "option --size: expected WIDTHxHEIGHT"},
        {{"--headless", "--seed", "-1"}, 2, "option --seed: expected a whole number"},
        {{"--headless", "--scene"}, 2, "option --scene needs a value"},
        {{"--headless=yes"}, 2, "option --headless takes no value"},
        {{"--script", script}, 2, "--script needs --headless"},
        {{"--headless", "--frames", "3", "--script", script}, 2, "--frames applies without a script"},
        {{"--headless", "--data-dir", data, "--scene", "/nonexistent/Scene.json", "--frames", "1"},
         1,
         "no scene file /nonexistent/Scene.json"},
        {{"--headless", "--data-dir", data, "--scene", scene, "--script", "/nonexistent/script.txt"},
         1,
         "cannot read the script /nonexistent/script.txt"},
    };
    for (const Case& c : cases) {
        // All rows share the same checks, so the trace tells which arguments failed.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        RunSpec launch;
        launch.args = c.args;
        const RunResult r = RunBinary(launch);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_THAT(r.err, HasSubstr(c.message));
        // Refusals belong on stderr alone.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Options, HelpGoesToStdout) {
    RunSpec launch;
    launch.args = {"--help"};
    const RunResult r = RunBinary(launch);
    // Help that was asked for is a success, unlike the refusals above: code 0, and the text on
    // stdout.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr("--headless"));
    EXPECT_THAT(r.out, HasSubstr("--script FILE"));
}

} // namespace
} // namespace th::e2e
