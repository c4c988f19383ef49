// The game flow and its saved data, through the real binary on the main scene.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "Harness.h"

namespace th::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kCrashExit = 86; // the runner's `crash` and the save probe's kill

// Launches within one test share dataDir(), so a later run starts from whatever the earlier one
// left stored. The order of the runs therefore matters, and so do the launch and game counts the
// tests expect.
class Flow : public E2eTest {
protected:
    // The script file is rewritten on each call, so runs must follow one another. whileRunning
    // receives the pid of the live process, which lets a test act on it from outside before
    // RunBinary returns.
    RunResult RunScene(const std::string& scene, const std::string& script, std::vector<std::string> extra = {},
                       std::function<void(int)> whileRunning = {}) {
        WriteFile(scriptPath(), script);
        RunSpec launch;
        launch.args = {"--headless", "--data-dir", dataDir(), "--scene", scene, "--script", scriptPath()};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        launch.whileRunning = std::move(whileRunning);
        return RunBinary(launch);
    }
    RunResult RunMain(const std::string& script, std::vector<std::string> extra = {},
                      std::function<void(int)> whileRunning = {}) {
        return RunScene(std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json", script, std::move(extra),
                        std::move(whileRunning));
    }

    // The stdout records of a run, in order; fails on a bad exit.
    static std::vector<Json> Records(const RunResult& r, int exitCode = 0) {
        // EXPECT rather than ASSERT, since gtest's fatal checks need a void function. A bad exit
        // is recorded and the lines still come back, perhaps too few, so callers assert the size
        // before they index.
        EXPECT_EQ(r.exitCode, exitCode) << r.err;
        return r.Lines();
    }
    static std::string State(const Json& gameDump) { return FieldsOf(gameDump, "Game")["_state"]; }
    // A dump without an "active" member counts as not shown.
    static bool Active(const Json& dump) { return dump.value("active", false); }
    // Binary mode and stream iterators keep every byte, whitespace included, so the result can be
    // compared with the exact text written.
    static std::string ReadBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Which of the four screens are shown, from four dumps in the order home,
// in-game, lose, win.
std::string Screens(const std::vector<Json>& lines, std::size_t first) {
    std::string s;
    // The bound on lines.size() makes short output give a shorter string, which fails the
    // comparison instead of reading past the end. With first = 1, records 1 to 4 become "1000"
    // when just the home screen is active.
    for (std::size_t i = first; i < first + 4 && i < lines.size(); ++i)
        s += lines[i].value("active", false) ? '1' : '0';
    return s;
}

// The order here fixes the digit order in Screens. Each use adds four records, which the indices
// in the tests count on.
const char* kDumpScreens = "dump MenuHome\ndump MenuGame\ndump MenuLose\ndump MenuWin\n";

TEST_F(Flow, APlayFromAFreshInstallIsWonAndTheLevelIsKept) {
    // Of these commands, dump and prefs each print one record. That gives 0 Game, 1-4 screens, 5
    // QLManager, 6 prefs, 7 Game, 8-11 screens, 12 Game, 13-16 screens, 17 prefs, 18 Game and
    // 19-22 screens: 23 in all. A print added in the middle shifts every index after it.
    const RunResult first = RunMain(std::string("frames 1\n") + "dump Game\n" + kDumpScreens +
                                    "dump QLManager\nprefs\n"
                                    "click MenuHome/bPlay\n"
                                    "dump Game\n" +
                                    kDumpScreens +
                                    "call Game Game.Win\n"
                                    "dump Game\n" +
                                    kDumpScreens +
                                    "prefs\n"
                                    "click MenuWin/Panel/bNext\n"
                                    "dump Game\n" +
                                    kDumpScreens + "quit\n");
    const std::vector<Json> l = Records(first);
    ASSERT_EQ(l.size(), 23u) << first.err;

    // At start: Home, only the home screen, nothing reported.
    EXPECT_EQ(State(l[0]), "Home");
    EXPECT_EQ(Screens(l, 1), "1000");
    EXPECT_EQ(FieldsOf(l[5], "QLManager")["HasGameStarted"], false);
    // Before the first play the game count and the level are absent keys, not zeros, while the
    // launch is already counted.
    EXPECT_FALSE(l[6].contains("QL_PLAYER_GAME_COUNT")) << l[6].dump();
    EXPECT_FALSE(l[6].contains("LEVEL1"));
    EXPECT_EQ(l[6]["QL_PLAYER_LAUNCH_COUNT"], 1);

    // Play: the in-game screen.
    EXPECT_EQ(State(l[7]), "Playing");
    EXPECT_EQ(Screens(l, 8), "0100");

    // Win: the level stored as 2, only the win screen.
    EXPECT_EQ(State(l[12]), "Win");
    EXPECT_EQ(Screens(l, 13), "0001");
    EXPECT_EQ(l[17]["LEVEL1"], 2);
    EXPECT_EQ(l[17]["QL_PLAYER_GAME_COUNT"], 1);

    // Next: home again.
    EXPECT_EQ(State(l[18]), "Home");
    EXPECT_EQ(Screens(l, 19), "1000");

    // A second process on the same data folder sees the stored level and
    // goes on from it.
    const std::vector<Json> second = Records(RunMain("frames 1\nprefs\ndump Game\n"
                                                     "click MenuHome/bPlay\ncall Game Game.Win\nprefs\nquit\n"));
    ASSERT_EQ(second.size(), 3u);
    // The first prefs record is taken before this run plays, so the 2 can come only from the
    // store. The win that follows raises it to 3.
    EXPECT_EQ(second[0]["LEVEL1"], 2);
    EXPECT_EQ(second[0]["QL_PLAYER_LAUNCH_COUNT"], 2);
    EXPECT_EQ(State(second[1]), "Home");
    EXPECT_EQ(second[2]["LEVEL1"], 3);
    EXPECT_EQ(second[2]["QL_PLAYER_GAME_COUNT"], 2);
}

TEST_F(Flow, ALostPlayIsRetriedAndKeepsTheLevel) {
    // The first Game.Lose comes while the game is still at home, and bPlay must still take a click
    // after it. The second ends a real play. The records are 0 Game, 1-4 screens, 5 Game after the
    // retry and 6 prefs.
    const std::vector<Json> l =
        Records(RunMain("frames 1\ncall Game Game.Lose\nclick MenuHome/bPlay\n"
                        "call Game Game.Lose\ndump Game\n" +
                        std::string(kDumpScreens) + "click MenuLose/Panel/bRetry\ndump Game\nprefs\nquit\n"));
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(State(l[0]), "Lose");
    EXPECT_EQ(Screens(l, 1), "0010");
    // Retry leads back to the home screen rather than straight into a new play, so the game count
    // below stays at 1.
    EXPECT_EQ(State(l[5]), "Home");
    EXPECT_FALSE(l[6].contains("LEVEL1"));
    EXPECT_EQ(l[6]["QL_PLAYER_GAME_COUNT"], 1);
}

TEST_F(Flow, EveryWriteReturnedBeforeACrashIsThere) {
    // The crash follows the win with no pause or quit between them, so no later save step can be
    // what stored the values.
    const RunResult crashed = RunMain("frames 1\nclick MenuHome/bPlay\ncall Game Game.Win\ncrash\n");
    EXPECT_EQ(crashed.exitCode, kCrashExit) << crashed.err;
    const std::vector<Json> l = Records(RunMain("prefs\nquit\n"));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0]["LEVEL1"], 2);
    EXPECT_EQ(l[0]["QL_PLAYER_GAME_COUNT"], 1);
    // One from the crashed launch and one from this launch, so the first increment survived as
    // well.
    EXPECT_EQ(l[0]["QL_PLAYER_LAUNCH_COUNT"], 2);
}

TEST_F(Flow, AKillFromOutsideKeepsWhatWasWritten) {
    // The game reports the stored values, then idles until the kill.
    const RunResult killed =
        RunMain("frames 1\nclick MenuHome/bPlay\ncall Game Game.Win\nprefs\nwait 100000\n", {}, [](int pid) {
            // The three seconds must cover startup, the play, the win and the prefs output. The
            // long wait in the script keeps the process alive until then, and SIGKILL cannot be
            // caught, so no exit handler gets to save anything.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            kill(pid, SIGKILL);
        });
    EXPECT_EQ(killed.signal, SIGKILL);
    // Read directly instead of through Records, which checks for an exit code, while this run ends
    // by a signal.
    const std::vector<Json> before = killed.Lines();
    ASSERT_EQ(before.size(), 1u) << "the kill came before the win; stderr:\n" << killed.err;
    EXPECT_EQ(before[0]["LEVEL1"], 2);

    const std::vector<Json> after = Records(RunMain("prefs\nquit\n"));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["LEVEL1"], 2);
}

TEST_F(Flow, APauseCutShortByAKillKeepsNoneOfItsWrites) {
    // Two writers in one pause dispatch; the second kills the process after
    // two of its four writes.
    auto scene = [&](int crashAfter) {
        // The number in the file name gives each variant its own scene file. With 2 the second
        // probe kills the process after B0 and B1; with -1 it does not kill it.
        const fs::path file = dir() / ("probe" + std::to_string(crashAfter) + ".json");
        WriteFile(file, R"({"objects": [
            {"name": "First", "components": [{"type": "SaveCrashProbe", "keyPrefix": "A", "count": 4}]},
            {"name": "Second", "components": [{"type": "SaveCrashProbe", "keyPrefix": "B", "count": 4,
                                                "crashAfter": )" +
                            std::to_string(crashAfter) + "}]}]}");
        return file.string();
    };
    // Had the process outlived the pause, prefs would have printed a record, so empty output
    // places the death inside the pause.
    const std::string pauseThenCheck = "frames 1\npause\nresume\nprefs\nquit\n";

    // Cut short: nothing of the dispatch is stored, not even the first writer's.
    const RunResult cut = RunScene(scene(2), pauseThenCheck);
    EXPECT_EQ(cut.exitCode, kCrashExit) << cut.err;
    EXPECT_TRUE(cut.out.empty()) << "the process died inside the pause";
    // Read back with the -1 scene, so the probe cannot end this run, and with prefs ahead of any
    // pause. The probe scene adds no launch count of its own, which is why the store can be
    // compared with an empty object.
    const std::vector<Json> afterCut = Records(RunScene(scene(-1), "prefs\nquit\n"));
    ASSERT_EQ(afterCut.size(), 1u);
    EXPECT_EQ(afterCut[0], Json::object()) << afterCut[0].dump();

    // Run to its end, the dispatch keeps all of them, even through a crash later.
    const RunResult whole = RunScene(scene(-1), "frames 1\npause\nresume\ncrash\n");
    EXPECT_EQ(whole.exitCode, kCrashExit) << whole.err;
    const std::vector<Json> afterWhole = Records(RunScene(scene(-1), "prefs\nquit\n"));
    ASSERT_EQ(afterWhole.size(), 1u);
    for (const char* k : {"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3"})
        EXPECT_TRUE(afterWhole[0].contains(k)) << k;
}

TEST_F(Flow, ADamagedStoreIsKeptAsideAndTheGameStartsFresh) {
    const std::string garbage = "this is not a database, it was damaged " + std::string(4000, '#');
    // Written before the first launch, so the game meets the damage when it opens its store.
    WriteFile(fs::path(dataDir()) / "prefs.db", garbage);

    const RunResult r = RunMain("frames 1\ndump Game\nprefs\nclick MenuHome/bPlay\ncall Game Game.Win\nprefs\nquit\n");
    const std::vector<Json> l = Records(r);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_NE(r.err.find("kept aside as"), std::string::npos) << r.err;
    EXPECT_EQ(State(l[0]), "Home");
    EXPECT_EQ(l[1]["QL_PLAYER_LAUNCH_COUNT"], 1) << "a fresh store";
    EXPECT_EQ(l[2]["LEVEL1"], 2);

    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dataDir())) {
        // rfind with position 0 tests for a prefix. The rest of the name is left open.
        if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) aside.push_back(e.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of bytes.
    EXPECT_TRUE(ReadBytes(aside[0]) == garbage) << "kept byte for byte";
}

TEST_F(Flow, TheHomeScreenShowsTheNoInternetScreenWhileOffline) {
    const std::string script = "frames 2\ndump QLManager/NoInternetManager/NoInternet\n"
                               "click MenuHome/bPlay\ndump Game\nquit\n";
    const RunResult off = RunMain(script, {"--offline"});
    // The refused click ends the script with exit 1, so the later dump of Game is missing and one
    // record remains. Online, the same script prints both.
    const std::vector<Json> offline = Records(off, 1);
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_TRUE(Active(offline[0]));
    EXPECT_NE(off.err.find("is covered by QLManager/NoInternetManager/NoInternet"), std::string::npos)
        << "the no-internet screen keeps the play button from being tapped:\n"
        << off.err;

    const std::vector<Json> online = Records(RunMain(script, {"--online"}));
    ASSERT_EQ(online.size(), 2u);
    EXPECT_FALSE(Active(online[0]));
    EXPECT_EQ(State(online[1]), "Playing");
}

} // namespace
} // namespace th::e2e
