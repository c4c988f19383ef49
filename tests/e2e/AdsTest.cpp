// Advertisements through the real binary on the main scene, with the
// stand-in mediation set to fill.
#include <fstream>

#include "Harness.h"

namespace th::e2e {
namespace {

// Runs the game binary headless through scripts that reach a second play once the advertisement
// interval has run out, and checks what happens with the mediation set to fill and without that
// option. Each test hands its script to RunMain, which starts the binary on a copy of the main
// scene, and then reads the exit code and the JSON lines that the script's dump and prefs commands
// print. Those lines are known only by position, so a printing command added to the shared
// prologue shifts the indices used in the tests.
class Ads : public E2eTest {
protected:
    // The main scene with a probe of the clocks beside it.
    std::string MainWithProbe() {
        std::ifstream in(std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json");
        Json scene = Json::parse(in);
        // Appending the probe leaves the scene's own objects in their shipped order, and the
        // changed copy goes to the test's directory, not back into the source tree.
        scene["objects"].push_back(
            Json{{"name", "Probe"}, {"components", Json::array({Json{{"type", "InputProbe"}}})}});
        const std::string path = (dir() / "MainProbe.json").string();
        WriteFile(path, scene.dump());
        return path;
    }
    RunResult RunMain(const std::string& script, std::vector<std::string> extra) {
        WriteFile(scriptPath(), script);
        RunSpec launch;
        launch.args = {"--headless", "--data-dir", dataDir(), "--scene", MainWithProbe(), "--script", scriptPath()};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        return RunBinary(launch);
    }
    static std::string State(const Json& game) { return FieldsOf(game, "Game")["_state"]; }
    static float GameTime(const Json& probe) { return FieldsOf(probe)["time"]; }
};

// Played once (arms the gate), won, home again inside the interval; then,
// with the interval run out, the next play shows an advertisement.
const char* kToTheSecondPlay = "frames 1\n"
                               "wait 1\n"
                               "click MenuHome/bPlay\n"
                               "call Game Game.Win\n"
                               "click MenuWin/Panel/bNext\n"
                               "dump Game\n"
                               "wait 20\n"
                               "click MenuHome/bPlay\n"
                               "frames 2\n";

TEST_F(Ads, ASecondPlayShowsAnAdvertisementAndPlaysOnceItIsClosed) {
    const RunResult r =
        RunMain(std::string(kToTheSecondPlay) + "dump Game\n"                                       // 1
                                                "dump QLManager/AdsManager\n"                       // 2
                                                "dump QLManager/AdsManager/StandInAds/FullScreen\n" // 3
                                                "dump Probe\n"                                      // 4
                                                "wait 2.5\n"
                                                "dump Probe\n"                                             // 5
                                                "dump Game\n"                                              // 6
                                                "dump QLManager/AdsManager/StandInAds/FullScreen/bClose\n" // 7
                                                "prefs\n"                                                  // 8
                                                "click QLManager/AdsManager/StandInAds/FullScreen/bClose\n"
                                                "dump Game\n"                                       // 9
                                                "dump QLManager/AdsManager/StandInAds/FullScreen\n" // 10
                                                "wait 1\n"
                                                "dump Probe\n" // 11
                                                "prefs\n"      // 12
                                                "quit\n",
                {"--ads", "fill"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> l = r.Lines();
    // The prologue prints one line, its own dump Game, and the script above adds twelve, so l[n]
    // is the line marked n in its margin. Stopping here on a wrong count keeps the indexing below
    // within bounds.
    ASSERT_EQ(l.size(), 13u) << r.err;
    EXPECT_EQ(State(l[0]), "Home") << "no advertisement inside the interval";

    // The advertisement is up; the game waits at home with time stopped.
    EXPECT_EQ(State(l[1]), "Home");
    EXPECT_EQ(FieldsOf(l[2], "AdsManager")["interstitialVisible"], true);
    EXPECT_EQ(l[3]["active"], true);
    // The script waits 2.5 seconds between these two dumps. Comparing the floats exactly works
    // because a stopped clock adds nothing, not even a rounding error.
    EXPECT_EQ(GameTime(l[5]), GameTime(l[4])) << "game time stands still";
    EXPECT_EQ(State(l[6]), "Home");
    EXPECT_EQ(l[7]["active"], true) << "the close button is offered";
    // Still 1, from the first play: the second one is not counted while the advertisement holds it
    // back.
    EXPECT_EQ(l[8]["QL_PLAYER_GAME_COUNT"], 1);

    // Closed: playing, once, and time runs again.
    EXPECT_EQ(State(l[9]), "Playing");
    EXPECT_EQ(l[10]["active"], false);
    // l[5] holds the frozen time from before the close, so the one second waited afterwards must
    // show up almost whole; the bound of 0.9 leaves a tenth of a second for slack.
    EXPECT_GT(GameTime(l[11]), GameTime(l[5]) + 0.9f);
    EXPECT_EQ(l[12]["QL_PLAYER_GAME_COUNT"], 2);
    EXPECT_EQ(l[12]["INTERSTITIALS_NB1"], 1);
}

TEST_F(Ads, ByDefaultAHeadlessRunShowsNoAdvertisement) {
    const RunResult r = RunMain(std::string(kToTheSecondPlay) + "dump Game\nquit\n", {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> l = r.Lines();
    ASSERT_EQ(l.size(), 2u) << r.err;
    EXPECT_EQ(State(l[1]), "Playing") << "the play went on at once";
}

TEST_F(Ads, TheCloseButtonIsNotOfferedAtOnce) {
    const RunResult r = RunMain(
        std::string(kToTheSecondPlay) + "click QLManager/AdsManager/StandInAds/FullScreen/bClose\n", {"--ads", "fill"});
    // The prologue ends two frames after the click that brings the advertisement up, whereas the
    // first test waits another 2.5 seconds before it clicks bClose.
    EXPECT_NE(r.exitCode, 0) << "the script cannot click a button that is not shown";
}

} // namespace
} // namespace th::e2e
