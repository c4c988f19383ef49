// A player's sessions as the publisher's back end receives them: the local
// back end (tools/backend, as `./dev backend` runs it) on a free port, a
// play through touches with a pause and a quit, then another launch; what
// `GET /sessions` lists is one record per session, with its play and its
// times in game milliseconds.
#include "BackendProcess.h"
#include "Journey.h"

namespace th::e2e {
namespace {

class JourneyAnalytics : public Journey {};

// Game milliseconds of n runner frames at 60 a second.
int Ms(int frames) {
    return frames * 1000 / 60;
}

TEST_F(JourneyAnalytics, EachPauseAndTheQuitPostTheirSessionWithThePlayAndItsTimes) {
    BackendProcess backend;
    ASSERT_GT(backend.port(), 0) << backend.banner();
    Seed({}, {{"LEVEL1", 3}});

    // Frames, segment by segment: the home screen, the tap on play (its
    // click lands on the second frame), a walk, builder mode and back.
    constexpr int kHome = 10, kTap = 2, kWalk = 62, kBuild = 2 + 120 + 2 + 60;
    constexpr int kPause = kHome + kTap + kWalk + kBuild;
    constexpr int kAfter = 32 + 60;
    const RunResult first = Play(std::string("frames 10\n"
                                             "click MenuHome/bPlay\n"
                                             "drag 600 900 900 900 1\n"
                                             "key space\nwait 2\nkey space\nwait 1\n"
                                             "pause\nprefs\nresume\n"
                                             "drag 600 900 600 600 0.5\nwait 1\n"
                                             "quit\n"),
                                 {"--backend", backend.Base()});
    const std::vector<Json> l = Records(first);
    ASSERT_EQ(l.size(), 1u);
    const Json posted = backend.Sessions(2);
    ASSERT_EQ(posted.size(), 2u) << posted.dump().substr(0, 2000);
    // The two posts travel apart: tell them by their content.
    const bool inOrder = !posted[0]["session"]["games"].empty();
    const Json& paused = posted[inOrder ? 0 : 1];
    const Json& quit = posted[inOrder ? 1 : 0];

    // The paused session: the first launch's, with the play started at the
    // saved level and still on, its times those of the game's clock.
    const Json& s = paused["session"];
    EXPECT_EQ(s["is_first"], true);
    EXPECT_EQ(s["nb_start"], 1);
    ASSERT_EQ(s["games"].size(), 1u);
    EXPECT_EQ(s["games"][0]["status"], "START");
    EXPECT_EQ(s["games"][0]["level"], 3) << "the saved level";
    EXPECT_NEAR(s["games"][0]["playtime"].get<int>(), Ms(kPause - kHome - kTap), Ms(2));
    EXPECT_NEAR(s["playtime"].get<int>(), Ms(kPause), Ms(2));
    EXPECT_EQ(paused["game_ab_testing"], l[0]["QL_PLAYER_SAMPLE"]) << "the player's stored sample";

    // The session the resume opened, posted at the quit: its own key, the
    // play already reported, its own time.
    const Json& t = quit["session"];
    EXPECT_NE(t["key"], s["key"]);
    EXPECT_EQ(t["is_first"], true);
    EXPECT_EQ(t["nb_start"], 0);
    EXPECT_TRUE(t["games"].empty());
    EXPECT_NEAR(t["playtime"].get<int>(), Ms(kAfter), Ms(2));
    EXPECT_EQ(quit["device_key"], paused["device_key"]);

    // Another launch: no first launch any more, the same device and sample.
    ASSERT_EQ(Records(Play("frames 30\nquit\n", {"--backend", backend.Base()})).size(), 0u);
    const Json all = backend.Sessions(3);
    ASSERT_EQ(all.size(), 3u);
    const Json& next = all[2];
    EXPECT_EQ(next["session"]["is_first"], false);
    EXPECT_NE(next["session"]["key"], s["key"]);
    EXPECT_NE(next["session"]["key"], t["key"]);
    EXPECT_EQ(next["device_key"], paused["device_key"]);
    EXPECT_EQ(next["game_ab_testing"], paused["game_ab_testing"]);
    EXPECT_NEAR(next["session"]["playtime"].get<int>(), Ms(30), Ms(2));
}

} // namespace
} // namespace th::e2e
