// The services manager over a real store in a data folder of its own: what
// it counts survives a relaunch, under the raw keys other tools read.
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "tests/game/services/ServicesLayerFixture.h"

namespace th {
namespace {

class QLManagerTest : public test::ServicesLayerTest {
protected:
    void SetUp() override {
        ServicesLayerTest::SetUp();
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/th-qlmanager-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The order matters: the scene goes while the store is still open, and the store is closed
        // before its folder is removed.
        DestroyScene();
        Prefs::Close();
        // With an error code remove_all does not throw, so a failed cleanup cannot keep the base
        // TearDown from running.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ServicesLayerTest::TearDown();
    }
    // One process of the game: the store opened, the services created.
    QLManager* Launch() {
        // Opens the same folder at each call, so a later launch finds what the earlier one stored.
        EXPECT_TRUE(Prefs::Open(dir_));
        QLManager* m = AddAllServices();
        Frame();
        return m;
    }
    void Exit() {
        // The folder is left in place, unlike in TearDown. Only the objects and the open store go,
        // as when the game quits.
        DestroyScene();
        Prefs::Close();
    }
    // Compares whole keys as the store lists them, so a name with an added digit counts as a
    // different key.
    static bool HasStoredKey(std::string_view key) {
        for (const Prefs::Entry& e : Prefs::All())
            if (e.key == key) return true;
        return false;
    }

    std::string dir_;
};

TEST_F(QLManagerTest, LaunchAndPlayCountsSurviveRelaunches) {
    QLManager* m = Launch();
    EXPECT_TRUE(m->IsFirstTimeAppLaunched());
    EXPECT_EQ(m->GetPlayerLaunchCount(), 1);
    // Kept for comparison after two relaunches. The -1 would show a key that was never written.
    const int firstLaunch = Prefs::GetInt("TIMESTAMP1", -1);
    EXPECT_GT(firstLaunch, 0);
    m->OnGameStarted(1);
    m->OnGameFinished(true, 0);
    // This play is left open on purpose, to show that the count is taken at the start and that the
    // open state is not stored.
    m->OnGameStarted(2);
    Exit();

    m = Launch();
    EXPECT_FALSE(m->IsFirstTimeAppLaunched());
    EXPECT_EQ(m->GetPlayerLaunchCount(), 2);
    EXPECT_FALSE(m->HasGameStarted()) << "a play left open does not carry into the next process";
    m->OnGameStarted(3);
    Exit();

    m = Launch();
    EXPECT_EQ(m->GetPlayerLaunchCount(), 3);
    // Levels 1 and 2 were started in the first process and level 3 in the second. All three count,
    // although only the first was finished.
    EXPECT_EQ(Prefs::GetInt("QL_PLAYER_GAME_COUNT"), 3);
    EXPECT_EQ(Prefs::GetInt("TIMESTAMP1"), firstLaunch) << "the first launch's time is kept";
    // Raw keys, without the version digit the data managers add.
    EXPECT_TRUE(HasStoredKey("QL_PLAYER_LAUNCH_COUNT"));
    EXPECT_TRUE(HasStoredKey("QL_PLAYER_GAME_COUNT"));
    EXPECT_FALSE(HasStoredKey("QL_PLAYER_LAUNCH_COUNT1"));
}

TEST_F(QLManagerTest, StartAndEndGuardsCountEachPlayOnce) {
    QLManager* m = Launch();
    m->OnGameFinished(false, 0); // no play yet
    EXPECT_FALSE(m->lastPlay().finished);
    EXPECT_FALSE(HasStoredKey("QL_PLAYER_GAME_COUNT")) << "an end without a start counts nothing";

    m->OnGameStarted(1);
    // A start while a play is open is ignored, so the count below is 1 and not 2.
    m->OnGameStarted(1);
    m->OnGameFinished(true, 0);
    m->OnGameFinished(false, 0);
    EXPECT_EQ(Prefs::GetInt("QL_PLAYER_GAME_COUNT"), 1);
    EXPECT_TRUE(m->lastPlay().levelComplete) << "the second end is ignored";
}

TEST_F(QLManagerTest, TheAnalyticsHearEachAcceptedStartAndEndOnce) {
    QLManager* m = Launch();
    // The session is read from the fixture's object, which proves something only if the manager
    // reports to that same one.
    ASSERT_EQ(m->analyticsManager(), analytics);
    const SessionData& session = analytics->GetSession();
    m->OnGameFinished(false, 0); // no play yet
    EXPECT_EQ(session.nb_lose, 0);

    m->OnGameStarted(3);
    m->OnGameStarted(3);
    // Asserted because the next line indexes the first game.
    ASSERT_EQ(session.games.size(), 1u);
    EXPECT_EQ(session.games[0].level, 3);
    EXPECT_EQ(session.nb_start, 1);
    m->OnGameFinished(true, 0);
    m->OnGameFinished(false, 0);
    EXPECT_EQ(session.games[0].status, "WIN");
    EXPECT_EQ(session.nb_win, 1);
    EXPECT_EQ(session.nb_lose, 0);
    // nb_start follows the plays still open: it is 1 after the start and back to 0 once the win is
    // counted.
    EXPECT_EQ(session.nb_start, 0);
}

TEST_F(QLManagerTest, ItFindsEveryManagerAndLogsItsStart) {
    // The capture has to exist before Launch, because the line is written while the services
    // start.
    LogCapture log;
    QLManager* m = Launch();
    EXPECT_EQ(m->socialManager(), socialManager);
    EXPECT_EQ(m->rateManager(), rateManager);
    EXPECT_EQ(m->pushNotificationManager(), pushManager);
    EXPECT_EQ(BaseManager::QLMANAGER.Get(), m);
    EXPECT_FALSE(BaseManager::IsInit()) << "no cross-promotion box in this scene";
    EXPECT_TRUE(log.Contains("[Varnic] QLManager : Initialize !", LogLevel::Info));
}

TEST_F(QLManagerTest, AStoreBuildSwitchesEveryLogCategoryOff) {
    struct Case {
        bool developerBuild;
        QLLogCategories expected;
    };
    for (const Case c : {Case{true, QLLogCategories::Requests}, Case{false, QLLogCategories::None}}) {
        SCOPED_TRACE(c.developerBuild ? "developer build" : "store build");
        // The flag is static and would leak into later tests. It can be restored right after
        // Launch, since the configuration has been adjusted by then.
        const bool kept = QLManager::developerBuild;
        QLManager::developerBuild = c.developerBuild;
        // Set again in each pass, because a store launch overwrites it with None.
        config->activeLogs = QLLogCategories::Requests;
        Launch();
        QLManager::developerBuild = kept;
        EXPECT_EQ(config->activeLogs, c.expected);
        Exit();
    }
}

} // namespace
} // namespace th
