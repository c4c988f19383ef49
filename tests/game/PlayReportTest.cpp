/*
 * Checks the record that the services manager keeps of a play: its level, whether it has ended,
 * whether it was won and its score. Two tests drive it through the game's states, and the last
 * calls the manager directly to try starts and ends out of order.
 */
#include <gtest/gtest.h>

#include "engine/storage/Prefs.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

using States = Game::States;

class PlayReportTest : public test::GameFixture {
protected:
    void Start() {
        BuildGame();
        Frame();
    }
    const QLManager::Play& play() const { return services->lastPlay(); }
};

TEST_F(PlayReportTest, APlayStartsWithTheSavedLevelOneOnAFreshInstall) {
    Start();
    game->SetState(States::Playing);
    EXPECT_EQ(play().level, DataManager::DEFAULT_LEVEL);
    EXPECT_EQ(play().level, 1);
    EXPECT_FALSE(play().finished);

    game->Win(); // the saved level goes to 2
    game->SetState(States::Home);
    data->NextLevel(); // and to 3
    game->SetState(States::Playing);
    EXPECT_EQ(play().level, 3);
    EXPECT_FALSE(play().finished) << "a new play starts unfinished";
}

TEST_F(PlayReportTest, AWinReportsACompletedPlayAndALossAFailedOne) {
    for (const bool won : {true, false}) {
        SCOPED_TRACE(won ? "win" : "loss");
        Start();
        game->SetState(States::Playing);
        // Read before the end, because a win raises the saved level while the record must keep the
        // one it began with. It is not assumed to be 1, since the win of the first pass may have
        // raised it.
        const int level = play().level;
        if (won)
            game->Win();
        else
            game->Lose();
        EXPECT_TRUE(play().finished);
        EXPECT_EQ(play().levelComplete, won);
        EXPECT_EQ(play().score, 0.0f);
        EXPECT_EQ(play().level, level) << "the end keeps the level the play started with";
        DestroyScene();
    }
}

TEST_F(PlayReportTest, ASecondStartAndAnEndWithoutAStartChangeNothing) {
    QLManager* m = AddServices();
    m->OnGameFinished(true, 5); // no play yet
    EXPECT_FALSE(m->lastPlay().finished);
    m->OnGameStarted(4);
    m->OnGameStarted(9); // ignored: a play is running
    EXPECT_EQ(m->lastPlay().level, 4);
    m->OnGameFinished(false, 12.5f);
    // Were this call accepted, the loss with 12.5 would turn into a win with 3.
    m->OnGameFinished(true, 3); // ignored: nothing running
    EXPECT_TRUE(m->lastPlay().finished);
    EXPECT_FALSE(m->lastPlay().levelComplete);
    EXPECT_EQ(m->lastPlay().score, 12.5f);
}

} // namespace
} // namespace th
