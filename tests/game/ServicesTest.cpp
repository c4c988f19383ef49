/*
 * Tests the services around the game: play and launch counts, interstitial and rewarded ads, the
 * offline panel and haptics. The fixture provides the configuration, a scripted ad network and a
 * haptics recorder, while stored preferences carry the counts from one scene to the next.
 * Configuration is filled in before `AddServices`, and the ads tests then initialise a format and
 * let time pass so that an ad can load. Much of the checking is about callbacks: a request that
 * shows nothing must still let its caller go on.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "support/CountingAllocator.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

class ServicesTest : public test::ServicesEnvironment {
protected:
    static int Plays() { return Prefs::GetInt("QL_PLAYER_GAME_COUNT", 0); }
};

TEST_F(ServicesTest, PlaysAreReportedOnceEach) {
    QLManager* m = AddServices();
    m->OnGameFinished(false, 0); // no play yet: ignored
    EXPECT_FALSE(m->HasGameStarted());
    EXPECT_EQ(Plays(), 0);

    m->OnGameStarted(1);
    // A start while a play is running adds nothing, so the stored count stays at 1. After the
    // finish the next start counts again and makes it 2.
    m->OnGameStarted(1);
    EXPECT_TRUE(m->HasGameStarted());
    EXPECT_EQ(Plays(), 1);
    m->OnGameFinished(true, 0);
    m->OnGameFinished(true, 0);
    EXPECT_FALSE(m->HasGameStarted());
    m->OnGameStarted(2);
    EXPECT_EQ(Plays(), 2);
}

TEST_F(ServicesTest, LaunchesAreCountedAndASecondManagerRemovesItself) {
    QLManager* first = AddServices();
    EXPECT_EQ(QLManager::instance.Get(), first);
    EXPECT_TRUE(first->IsFirstTimeAppLaunched());
    EXPECT_EQ(first->adsManager(), ads);
    EXPECT_EQ(first->settingManager(), settingManager) << "found while its screen is inactive";
    EXPECT_EQ(first->noInternetManager(), noInternet);
    EXPECT_EQ(first->vibrationManager(), vibration);
    ASSERT_NE(first->dataManager(), nullptr);
    EXPECT_TRUE(Prefs::HasKey("TIMESTAMP1"));

    SceneObject* copy = scene().CreateObject("Copy");
    copy->AddComponent<QLManager>();
    // The copy is gone after this frame, object included, unlike a duplicate `Singleton`, which
    // loses only its component.
    Frame();
    EXPECT_EQ(scene().Find("Copy"), nullptr);
    EXPECT_EQ(QLManager::instance.Get(), first);
    EXPECT_EQ(first->GetPlayerLaunchCount(), 1) << "the copy counts no launch";

    // The next process: a second launch, the first launch's time kept.
    const int stamp = Prefs::GetInt("TIMESTAMP1");
    // The stored preferences outlive the scene, so building the services again acts as a second
    // launch with the first one's data.
    DestroyScene();
    QLManager* next = AddServices();
    EXPECT_FALSE(next->IsFirstTimeAppLaunched());
    EXPECT_EQ(next->GetPlayerLaunchCount(), 2);
    EXPECT_EQ(Prefs::GetInt("TIMESTAMP1"), stamp);
}

TEST_F(ServicesTest, TheFirstInterstitialRequestNeverShowsOne) {
    config->AndroidInterstitial = "inter-unit";
    config->InterstitialInterval = 0;
    AddServices();
    ads->InitializeInterstitialAds();
    Seconds(1);
    // Makes sure an ad is loaded, so the refusal below comes from the first-request rule and not
    // from an empty network.
    ASSERT_TRUE(network->IsReady(AdFormat::Interstitial, "inter-unit"));

    int runs = 0;
    EXPECT_FALSE(ads->ShowInterstitial([&] { ++runs; }, -1, true)) << "not even forced";
    // A refused request runs its callback at once. A granted one, as below, runs it only after the
    // ad has closed, so the count stays at 1 until the three seconds have passed.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ads->ShowInterstitial([&] { ++runs; }, -1, false));
    EXPECT_EQ(runs, 1);
    Seconds(3);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Prefs::GetInt("INTERSTITIALS_NB1"), 1);
}

TEST_F(ServicesTest, FramesWhileAnInterstitialShowsAllocateNothing) {
    // A unit name past any short-string buffer, as real ones are.
    const std::string unit = "interstitial-unit-0123456789abcdef";
    config->AndroidInterstitial = unit;
    config->InterstitialInterval = 0;
    AddServices();
    ads->InitializeInterstitialAds();
    Seconds(1);
    // The first request is never granted, so it is spent here with an empty callback.
    ads->ShowInterstitial({}, -1, false); // arms the gate
    int runs = 0;
    ASSERT_TRUE(ads->ShowInterstitial([&] { ++runs; }, -1, false));
    Frames(3); // shown and reported
    ASSERT_TRUE(ads->interstitialVisible());
    {
        // The counter lives in its own block, so the closing of the ad and its callback fall
        // outside the measured frames.
        test::AllocationCounter allocations;
        Frames(30);
        EXPECT_EQ(allocations.count(), 0u) << "the ads pump while an interstitial is up";
    }
    EXPECT_TRUE(ads->interstitialVisible());
    EXPECT_EQ(runs, 0);
    Seconds(3);
    EXPECT_FALSE(ads->interstitialVisible());
    EXPECT_EQ(runs, 1);
}

TEST_F(ServicesTest, TheIntervalHoldsBackUnforcedInterstitials) {
    config->AndroidInterstitial = "inter-unit";
    config->InterstitialInterval = 5;
    AddServices();
    ads->InitializeInterstitialAds();
    Seconds(1);
    int runs = 0;
    auto count = [&] { ++runs; };
    EXPECT_FALSE(ads->ShowInterstitial(count, -1, false)); // arms the gate
    EXPECT_FALSE(ads->ShowInterstitial(count, -1, false)); // the interval is not over
    // Both refusals ran the callback straight away.
    EXPECT_EQ(runs, 2);
    // These 4.5 s alone are short of the interval of 5, but with the second already passed after
    // initialising they make 5.5.
    Seconds(4.5f);
    EXPECT_TRUE(ads->ShowInterstitial(count, -1, false));
    Seconds(3);
    EXPECT_EQ(runs, 3);
    // Set again after each one; forcing skips it.
    EXPECT_FALSE(ads->ShowInterstitial(count, -1, false));
    EXPECT_TRUE(ads->ShowInterstitial(count, -1, true));
}

TEST_F(ServicesTest, WithoutAdUnitsEveryRequestContinuesAtOnce) {
    LogCapture log;
    AddServices();
    EXPECT_TRUE(log.Contains("[Varnic][CONFIG][Ads] not init", LogLevel::Warning));
    ads->InitializeInterstitialAds();
    ads->InitializeRewardedAds();
    int runs = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ads->ShowInterstitial([&] { ++runs; }, -1, true));
    EXPECT_EQ(runs, 3);
    // Starts as true so that the callback's false can be seen; had it begun as false, a callback
    // that never ran would look the same.
    bool rewarded = true;
    EXPECT_FALSE(ads->ShowRewarded([&](bool earned) { rewarded = earned; }));
    EXPECT_FALSE(rewarded);
    EXPECT_FALSE(ads->rewardedVisible());
}

TEST_F(ServicesTest, ARewardedVideoStopsTimeWhileOnScreen) {
    config->AndroidRewarded = "rewarded-unit";
    AddServices();
    ads->InitializeRewardedAds();
    Seconds(1);
    int calls = 0;
    bool earned = false;
    ASSERT_TRUE(ads->ShowRewarded([&](bool e) {
        ++calls;
        earned = e;
    }));
    Frames(2);
    EXPECT_TRUE(ads->rewardedVisible());
    EXPECT_FALSE(ads->interstitialVisible());
    // Game time stands still, yet the ad still finishes in the next 2.5 seconds, so its progress
    // does not depend on the time scale. Closing it sets the scale back to 1.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Seconds(2.5f);
    EXPECT_FALSE(ads->rewardedVisible());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(earned);
}

TEST_F(ServicesTest, ASecondServicesObjectLeavesTheMediationToTheFirst) {
    config->AndroidRewarded = "rewarded-unit";
    AddServices();
    // Holding back the wake-up lets the copy get its configuration and its ads child before either
    // of them wakes, as happens with objects loaded from a scene file.
    scene().BeginDeferAwake();
    SceneObject* copy = scene().CreateObject("Copy");
    copy->AddComponent<QLManager>()->qlConfig = config.get();
    scene().CreateObject("Ads", copy)->AddComponent<AdsManager>();
    scene().EndDeferAwake();
    Frame();
    ASSERT_EQ(scene().Find("Copy"), nullptr);

    // The copy and its ads manager are already destroyed here, so this shows that their going did
    // not disconnect the first one.
    ads->InitializeRewardedAds();
    Seconds(1);
    ASSERT_TRUE(ads->ShowRewarded([](bool) {}));
    Frames(2);
    EXPECT_TRUE(ads->rewardedVisible()) << "the live manager still hears the network";
}

TEST_F(ServicesTest, TheNoInternetScreenFollowsReachability) {
    AddServices();
    EXPECT_FALSE(noInternetScreen->activeSelf()) << "hidden at creation";
    Device::SetReachabilityOverride(false);
    noInternet->CheckInternet();
    EXPECT_TRUE(noInternetScreen->activeSelf());
    // A second check with the same answer must leave the panel up rather than toggle it.
    noInternet->CheckInternet();
    EXPECT_TRUE(noInternetScreen->activeSelf());
    Device::SetReachabilityOverride(true);
    noInternet->CheckInternet();
    EXPECT_FALSE(noInternetScreen->activeSelf());
}

TEST_F(ServicesTest, LightImpactsAreThrottledPerKeyInGameTime) {
    AddServices();
    Frame();
    vibration->LightImpact(0.03f, "");
    vibration->LightImpact(0.03f, "");
    EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 1) << "twice in one frame vibrates once";
    vibration->LightImpact(0.03f, "other");
    vibration->MediumImpact(0.03f, "");
    EXPECT_EQ(haptics.Total(), 3) << "other keys and kinds are throttled apart";

    // Two frames make about 0.033 s, just over the 0.03 s asked for. The light count below is 3:
    // one for each of the two keys before, and this one.
    Frames(2); // 0.033 s of game time
    vibration->LightImpact(0.03f, "");
    EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 3);

    // Game time stopped: the key stays throttled however long it is.
    Time::SetTimeScale(0);
    // No frame has passed since the last impact on this key, so it is held back. The 30 frames
    // that follow add no game time, so the next call is held back too.
    vibration->LightImpact(0.03f, "");
    Frames(30);
    vibration->LightImpact(0.03f, "");
    EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 3);
    Time::SetTimeScale(1);

    // The strength picks the kind: 0.2 gives a light impact, 0.66 a medium and 0.67 a heavy one.
    // The totals below include the earlier calls, so light goes from 3 to 4 and medium from 1 to
    // 2.
    vibration->SmartImpact(0.66f, 0, "s");
    vibration->SmartImpact(0.67f, 0, "s");
    vibration->SmartImpact(0.2f, 0, "s");
    EXPECT_EQ(haptics.Count(HapticKind::MediumImpact), 2);
    EXPECT_EQ(haptics.Count(HapticKind::HeavyImpact), 1);
    EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 4);
}

TEST_F(ServicesTest, NoImpactWhenHapticsAreNotOfferedOrSwitchedOff) {
    config->Vibration = false;
    AddServices();
    Frame();
    vibration->LightImpact(0.03f, "");
    EXPECT_EQ(haptics.Total(), 0);

    // Changed while the services are running, which works because the setting is looked up at the
    // time of an impact.
    config->Vibration = true;
    QLManager::instance->dataManager()->ToggleVibration();
    EXPECT_EQ(Prefs::GetInt("VIBRATION1"), 0);
    vibration->LightImpact(0.03f, "");
    EXPECT_EQ(haptics.Total(), 0);
    QLManager::instance->dataManager()->ToggleVibration();
    // No frame has run since the suppressed calls with this same key, yet this one vibrates: an
    // impact that was switched off does not start the throttle.
    vibration->LightImpact(0.03f, "");
    EXPECT_EQ(haptics.Total(), 1);
}

} // namespace
} // namespace th
