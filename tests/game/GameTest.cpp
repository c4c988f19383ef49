#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "support/CountingAllocator.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

using States = Game::States;

class GameTest : public test::GameFixture {
protected:
    // Tests that change the config or the ad network's settings do so before or right after this
    // call, and in either case before interstitials are initialized.
    void Start() {
        BuildGame();
        Frame();
    }
    static int Plays() { return Prefs::GetInt("QL_PLAYER_GAME_COUNT", 0); }
};

// The play count must be absent, not merely zero, so the key is tested with HasKey rather than
// through Plays(), which reads 0 in both cases.
TEST_F(GameTest, StartsHomeWithOnlyTheHomeScreenAndNothingReported) {
    Start();
    EXPECT_EQ(QLBehaviour::GAME.Get(), game);
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_EQ(Shown(), "1000");
    EXPECT_FALSE(services->HasGameStarted());
    EXPECT_FALSE(Prefs::HasKey("QL_PLAYER_GAME_COUNT"));
}

TEST_F(GameTest, APlayStartsAndIsWon) {
    Start();
    game->Win(); // not playing: nothing
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_FALSE(Prefs::HasKey("LEVEL1"));

    game->SetState(States::Playing);
    EXPECT_EQ(Shown(), "0100");
    EXPECT_TRUE(services->HasGameStarted());
    EXPECT_EQ(Plays(), 1);
    game->SetState(States::Playing); // a double tap reports one start
    EXPECT_EQ(Plays(), 1);

    game->Win();
    EXPECT_EQ(game->state(), States::Win);
    // One win from an empty store leaves 2 here; a second win that counted would make it 3.
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), 2);
    EXPECT_EQ(Shown(), "0001");
    EXPECT_FALSE(services->HasGameStarted());
    game->Win();
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), 2) << "a second win changes nothing";

    Frame(); // the win screen's buttons are bound when it starts
    win->bNext->onClick.Invoke();
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_EQ(Shown(), "1000");
}

TEST_F(GameTest, APlayIsLostAndRetried) {
    Start();
    game->Lose();
    EXPECT_EQ(game->state(), States::Home);
    game->SetState(States::Playing);
    game->Lose();
    EXPECT_EQ(game->state(), States::Lose);
    EXPECT_EQ(Shown(), "0010");
    EXPECT_FALSE(services->HasGameStarted());
    EXPECT_FALSE(Prefs::HasKey("LEVEL1"));
    // The lose screen was inactive until now, so this frame lets it start and bind its retry
    // button.
    Frame();
    lose->bRetry->onClick.Invoke();
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_EQ(Shown(), "1000");
}

TEST_F(GameTest, WithoutAnAdsManagerEveryScreenStillMovesOnAndSaysWhy) {
    Start();
    // The fixture's ads pointer dangles from here on, so the rest of the test goes through the
    // screens alone.
    DestroyImmediate(ads);
    Frame();
    LogCapture log;
    home->bPlay->onClick.Invoke();
    EXPECT_EQ(game->state(), States::Playing);
    EXPECT_TRUE(log.Contains("MenuHome: no ads manager; playing without the interstitial gate", LogLevel::Error));

    game->Lose();
    Frame();
    lose->bRetry->onClick.Invoke();
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_TRUE(log.Contains("MenuLose: no ads manager; going home without the interstitial gate", LogLevel::Error));

    game->SetState(States::Playing);
    game->Win();
    Frame();
    win->bNext->onClick.Invoke();
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_TRUE(log.Contains("MenuWin: no ads manager; going home without the interstitial gate", LogLevel::Error));
    // One error for each of the three buttons pressed; a repeated or extra message would raise the
    // count.
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
}

TEST_F(GameTest, TheEventRunsBeforeTheScreensSwitchAndNoneChangesNothingElse) {
    Start();
    std::vector<std::pair<States, std::string>> heard;
    // The listener reads the screens inside the event, which is what reveals the order: Playing is
    // heard while the string is still "1000".
    game->onStateChange().AddListener([&](States s) { heard.emplace_back(s, Shown()); });

    game->SetState(States::Playing);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(States::Playing, std::string("1000")));

    game->SetState(States::None);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, States::None);
    EXPECT_EQ(Shown(), "0100");
    EXPECT_TRUE(services->HasGameStarted()) << "None reports nothing";

    game->SetState(States::None);
    EXPECT_EQ(heard.size(), 2u) << "the current state again does nothing";
}

TEST_F(GameTest, TheFirstPlayOfAProcessShowsNoAdvertisement) {
    AllowInterstitials();
    Start();
    ads->InitializeInterstitialAds();
    Seconds(1); // an interstitial is loaded and ready
    // With an advertisement known to be ready, the zero shown count below can only come from the
    // gate, not from an empty network.
    ASSERT_TRUE(network->IsReady(AdFormat::Interstitial, "inter-unit"));

    home->bPlay->onClick.Invoke();
    EXPECT_EQ(game->state(), States::Playing) << "in the same frame";
    EXPECT_EQ(Shown(), "0100");
    EXPECT_EQ(network->shownCount(AdFormat::Interstitial), 0);
}

TEST_F(GameTest, ALaterButtonWaitsForTheAdvertisementToClose) {
    AllowInterstitials();
    Start();
    ads->InitializeInterstitialAds();
    Seconds(1);
    home->bPlay->onClick.Invoke(); // the first request arms the gate
    game->Win();
    Frame();
    // Counted from after the win, so the only change expected is the one to Home.
    int changes = 0;
    game->onStateChange().AddListener([&](States) { ++changes; });

    win->bNext->onClick.Invoke();
    EXPECT_EQ(network->shownCount(AdFormat::Interstitial), 1);
    Frames(2);
    EXPECT_TRUE(ads->interstitialVisible());
    EXPECT_EQ(Time::timeScale(), 0.0f) << "game time stops under the advertisement";
    EXPECT_EQ(game->state(), States::Win);
    EXPECT_EQ(Shown(), "0001") << "the win screen stays until the advertisement closes";

    // This steps 150 frames (2.5 * 60, rounded). The advertisement has to close within them
    // although the time scale is 0, so its closing can't depend on scaled game time.
    Seconds(2.5f);
    EXPECT_FALSE(ads->interstitialVisible());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_EQ(Shown(), "1000");
    EXPECT_EQ(changes, 1);
    // Three more seconds would expose a continuation that runs a second time.
    Seconds(3);
    EXPECT_EQ(changes, 1);
}

TEST_F(GameTest, AnAdvertisementThatFailsToShowStillContinuesOnce) {
    AllowInterstitials();
    // Only the display fails: the request below is still accepted, and its continuation has to
    // come from the failure.
    network->settings().displayFails = true;
    Start();
    ads->InitializeInterstitialAds();
    Seconds(1);
    home->bPlay->onClick.Invoke();
    game->Win();
    int changes = 0;
    game->onStateChange().AddListener([&](States) { ++changes; });

    // The call returns true and the state is still Win right after it, so the continuation is
    // deferred to a later frame instead of running inside the call.
    EXPECT_TRUE(ads->ShowInterstitial([&] { game->SetState(States::Home); }, -1, false));
    EXPECT_EQ(game->state(), States::Win);
    Frames(3);
    EXPECT_EQ(game->state(), States::Home);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Seconds(3);
    EXPECT_EQ(changes, 1);
}

TEST_F(GameTest, TheSettingsOpenOverTheHomeScreen) {
    Start();
    EXPECT_FALSE(settingManager->object().activeSelf());
    home->bSetting->onClick.Invoke();
    EXPECT_TRUE(settingManager->object().activeInHierarchy());
    EXPECT_EQ(Shown(), "1000");
    EXPECT_EQ(game->state(), States::Home);
}

TEST_F(GameTest, TheHomeScreenFollowsConnectivityWhileNoAdvertisementShows) {
    Start();
    // The override outlives the scene; the environment's TearDown clears it for the next test.
    Device::SetReachabilityOverride(false);
    Frame();
    EXPECT_TRUE(noInternetScreen->activeSelf());
    Device::SetReachabilityOverride(true);
    Frame();
    EXPECT_FALSE(noInternetScreen->activeSelf());

    // Off the home screen nobody checks.
    game->SetState(States::Playing);
    Device::SetReachabilityOverride(false);
    Frames(3);
    EXPECT_FALSE(noInternetScreen->activeSelf());
}

TEST_F(GameTest, AFrameOnTheHomeScreenAllocatesNothing) {
    // The machine's own reachability, not a forced one: the check reads the
    // worker's flag.
    Start();
    // Lets first-use allocations happen before counting begins, so the counter sees only what a
    // settled frame does.
    Frames(5);
    {
        test::AllocationCounter allocations;
        Frames(10);
        EXPECT_EQ(allocations.count(), 0u) << "connectivity check, ads pump and the screens each frame";
    }
    // And while playing.
    game->SetState(States::Playing);
    Frames(5);
    {
        test::AllocationCounter allocations;
        Frames(10);
        EXPECT_EQ(allocations.count(), 0u);
    }
    // A light impact (asked on a placement, not each frame) reads the
    // player's switch from the store, and SQLite allocates for a read; beyond
    // that read it allocates nothing, its throttle's key included.
    vibration->LightImpact(0.03f, "place"); // the key's first use stores it
    // The cost of one read is measured rather than written down, so the loop below doesn't depend
    // on how much SQLite allocates.
    std::size_t storeRead = 0;
    {
        test::AllocationCounter allocations;
        EXPECT_TRUE(services->dataManager()->GetVibration());
        storeRead = allocations.count();
    }
    for (int i = 0; i < 10; ++i) {
        test::AllocationCounter allocations;
        vibration->LightImpact(0.03f, "place");
        EXPECT_EQ(allocations.count(), storeRead) << "call " << i;
        Frame();
    }
    // The bound is low because the throttle may swallow some of the eleven calls made.
    EXPECT_GE(haptics.Count(HapticKind::LightImpact), 2);
}

} // namespace
} // namespace th
