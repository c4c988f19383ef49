#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/device/Browser.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/sdk/RatePrompt.h"
#include "engine/sdk/StandInAdScreen.h"
#include "tests/game/services/RequestFixture.h"

namespace th {
namespace {

// The services with every ad format configured, the mediation started and
// its first advertisements loaded; the process's first request already made
// where a test needs the gate armed.
class AdsManagerTest : public test::ReportingServices {
protected:
    // The base comes first because config is used here; the values then have to be in place before
    // Start adds the services.
    void SetUp() override {
        ReportingServices::SetUp();
        config->AndroidInterstitial = "inter-unit";
        config->AndroidRewarded = "reward-unit";
        config->AndroidBanner = "banner-unit";
        config->InterstitialInterval = 20;
        config->AdNetworkSdkKey = "mediation-key-0123456789abcdefghij";
        config->SoundMusic = true;
        RatePrompt::SetPlatform(&rate);
    }
    void TearDown() override {
        // The platform pointer leads to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        RatePrompt::SetPlatform(nullptr);
        ReportingServices::TearDown();
    }

    // `more` adds objects of the test's own under the services, before any
    // creation step runs.
    void Start(const std::function<void(QLManager&)>& more = {}) {
        // Awake is held back until the rate and sound managers and the objects from `more` exist,
        // so creation steps find the complete set. musicOnStart likewise has to be set before the
        // sound manager wakes.
        scene().BeginDeferAwake();
        QLManager* m = AddReportingServices();
        if (more) more(*m);
        rateManager = scene().CreateObject("RateManager", &m->object())->AddComponent<RateManager>();
        sound = scene().CreateObject("Sound", &m->object())->AddComponent<SoundManager>();
        sound->musicOnStart = "Island";
        scene().EndDeferAwake();
        Seconds(1); // the mediation starts, the formats load
    }
    // The first request of the process: it only arms the gate.
    void Arm() {
        int ran = 0;
        // The refused request still runs its continuation, and does so before it returns.
        EXPECT_FALSE(ads->ShowInterstitial([&] { ++ran; }));
        EXPECT_EQ(ran, 1);
    }
    // Lets the interval run out in real time.
    void PassInterval() { Seconds(config->InterstitialInterval + 0.5f); }

    StandInRatePrompt rate;
    RateManager* rateManager = nullptr;
    SoundManager* sound = nullptr;
};

TEST_F(AdsManagerTest, TheMediationStartsWithTheKeyAndDeviceAndSetsUpEveryFormat) {
    LogCapture log;
    // Mediation logging is switched on so that the key's absence means something: its masked form
    // must be in the log.
    config->activeLogs = QLLogCategories::AdMediation;
    Start();
    EXPECT_EQ(network->sdkKey(), config->AdNetworkSdkKey);
    EXPECT_EQ(network->userId(), QLConfig::deviceKey());
    EXPECT_FALSE(log.Contains(config->AdNetworkSdkKey)) << "the key never reaches the log in the clear";
    EXPECT_TRUE(log.Contains(QLConfig::Masked(config->AdNetworkSdkKey)));

    // Started: attribution runs, consent passed, all three formats set up.
    EXPECT_TRUE(primaryManager->object().activeSelf());
    EXPECT_EQ(ads->sdkConfiguration().countryCode, "FR");
    EXPECT_FALSE(network->ageRestricted());
    EXPECT_TRUE(network->IsReady(AdFormat::Interstitial, "inter-unit"));
    EXPECT_TRUE(network->IsReady(AdFormat::Rewarded, "reward-unit"));
    EXPECT_TRUE(network->bannerVisible()) << "BannerDisplayOnInit";
    EXPECT_EQ(network->loadCount(AdFormat::Interstitial), 1) << "set up once, though asked again";
    // A second set-up must not load again, so the count stays at 1.
    ads->InitializeInterstitialAds();
    EXPECT_EQ(network->loadCount(AdFormat::Interstitial), 1);
}

TEST_F(AdsManagerTest, ConsentFollowsTheStoredAnswer) {
    for (const bool consent : {true, false}) {
        SCOPED_TRACE(consent);
        // Network state and stored preferences outlive a scene, so both are cleared along with it;
        // otherwise the second pass could see the first one's consent.
        DestroyScene();
        network->Reset();
        Prefs::DeleteAll();
        AddReportingServices();
        // The answer is stored after the services exist but before the second in which the
        // mediation starts, which is when it is handed on.
        QLManager::instance->dataManager()->SetGdprAds(consent);
        Seconds(1);
        EXPECT_EQ(network->consent(), consent);
    }
}

TEST_F(AdsManagerTest, NoMediationNoFormatsAndEveryRequestContinuesAtOnce) {
    // With this setting the mediation itself never gets initialized, as the last check confirms.
    network->settings().fill = AdFill::None;
    Start();
    Arm();
    PassInterval();
    int ran = 0;
    // Starts as true, so that false at the end proves the callback ran.
    bool earned = true;
    // The gate is armed, the interval is over and the request is forced, which leaves the missing
    // mediation as the reason for refusal.
    EXPECT_FALSE(ads->ShowInterstitial([&] { ++ran; }, -1, true));
    EXPECT_FALSE(ads->ShowRewarded([&](bool e) { earned = e; }));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(earned);
    EXPECT_FALSE(network->IsInitialized());
}

// Each gate condition, on its own, stops an interstitial that the others allow.
TEST_F(AdsManagerTest, ThePacingGate) {
    struct Case {
        const char* what;
        bool arm;      // a first request was made
        bool interval; // the interval has run out
        bool force;
        bool ratePrompt; // the rate prompt is on screen
        bool ready;      // an interstitial is loaded
        bool shows;
    };
    // Force overrides the interval and nothing else here: inside the interval it turns a refusal
    // into a show, but with the rate prompt up or nothing loaded the request is still refused.
    const Case cases[] = {
        {"everything allows it", true, true, false, false, true, true},
        {"the first request of the process", false, true, false, false, true, false},
        {"inside the interval", true, false, false, false, true, false},
        {"inside the interval, forced", true, false, true, false, true, true},
        {"the rate prompt on screen", true, true, false, true, true, false},
        {"the rate prompt on screen, forced", true, true, true, true, true, false},
        {"nothing loaded", true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyScene();
        network->Reset();
        // The fill is set between Reset and Start: Start loads the formats, so a later change
        // would miss their first load.
        network->settings().fill = c.ready ? AdFill::Fill : AdFill::Fail;
        Start();
        if (c.arm) Arm();
        if (c.interval) PassInterval();
        if (c.ratePrompt) {
            ASSERT_TRUE(rate.Show(true));
        }
        // The query must agree with the request that follows, and asking must not use up the
        // advertisement.
        EXPECT_EQ(ads->IsInterstitial(c.force), c.shows);
        int ran = 0;
        EXPECT_EQ(ads->ShowInterstitial([&] { ++ran; }, -1, c.force), c.shows);
        EXPECT_EQ(ran, c.shows ? 0 : 1) << "without an advertisement it continues before returning";
        // The prompt belongs to the fixture and outlives the scene, so it is dismissed before the
        // next case.
        rate.Dismiss();
    }
}

TEST_F(AdsManagerTest, TheContinuationRunsOnceAfterCloseWithTimeRestored) {
    Start();
    Arm();
    PassInterval();
    // A scale other than 1 tells restoring the earlier value from merely resetting it to normal.
    Time::SetTimeScale(0.75f);
    int ran = 0;
    // This and the next value start at what the checks would reject, so a continuation that never
    // ran cannot pass.
    float scaleSeen = -1;
    bool visibleSeen = true;
    ASSERT_TRUE(ads->ShowInterstitial([&] {
        ++ran;
        scaleSeen = Time::timeScale();
        visibleSeen = ads->interstitialVisible();
    }));
    EXPECT_FALSE(ads->iInterstitial) << "the test has no overlay";
    Frame();
    EXPECT_TRUE(ads->interstitialVisible());
    EXPECT_EQ(Time::timeScale(), 0.0f) << "game time stands still";
    const float gameTime = Time::time();
    // The advertisement closes by itself after showSeconds, although the game's time scale is 0
    // meanwhile.
    Seconds(network->settings().showSeconds + 0.5f);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(scaleSeen, 0.75f) << "the time scale is back before the game moves on";
    EXPECT_FALSE(visibleSeen);
    EXPECT_GE(Time::time(), gameTime);
    Seconds(3);
    EXPECT_EQ(ran, 1) << "once";

    // Reported: the impression, its revenue with the mediation's country, the counter.
    const SessionData& s = analytics->GetSession();
    // One entry is required before the fields are read, as indexing an empty list would be
    // undefined.
    ASSERT_EQ(s.ads_interstitial.size(), 1u);
    EXPECT_EQ(s.ads_interstitial[0].country_code, "FR");
    EXPECT_EQ(s.ads_interstitial[0].ad_unit_id, "inter-unit");
    EXPECT_EQ(s.ads_interstitial[0].network_name, "StandIn");
    EXPECT_EQ(QLManager::instance->dataManager()->GetInterstitialsNb(), 1);
    // Events are pairs of name and count, searched by name; the result is compared with end()
    // before its count is read.
    const auto shown =
        std::find_if(s.events.begin(), s.events.end(), [](const auto& e) { return e.first == "interstitial_show"; });
    ASSERT_NE(shown, s.events.end());
    EXPECT_EQ(shown->second, 1);
}

TEST_F(AdsManagerTest, TheMusicStopsForTheAdvertisementAndIsBackBeforeTheGameMovesOn) {
    Start();
    AudioSource* music = sound->musicSource();
    ASSERT_TRUE(music && music->isPlaying());
    Arm();
    PassInterval();
    // The size of the list tells how many continuations ran, and each entry whether music was
    // playing at that moment.
    std::vector<bool> playingSeen;
    ASSERT_TRUE(ads->ShowInterstitial([&] { playingSeen.push_back(music->isPlaying()); }));
    EXPECT_FALSE(music->isPlaying()) << "paused from the request on";
    Seconds(1);
    EXPECT_FALSE(music->isPlaying());
    ASSERT_TRUE(ads->interstitialVisible());
    Seconds(network->settings().showSeconds);
    ASSERT_EQ(playingSeen.size(), 1u);
    EXPECT_TRUE(playingSeen[0]);

    // No PassInterval comes before this one: a rewarded video may follow an interstitial directly,
    // without waiting for the pacing interval.
    ASSERT_TRUE(ads->ShowRewarded([&](bool) { playingSeen.push_back(music->isPlaying()); }));
    EXPECT_FALSE(music->isPlaying());
    Seconds(network->settings().showSeconds + 1);
    ASSERT_EQ(playingSeen.size(), 2u);
    EXPECT_TRUE(playingSeen[1]);
}

TEST_F(AdsManagerTest, ADelayedInterstitialWaitsInGameTimeWithItsOverlay) {
    Start();
    SceneObject* overlay = scene().CreateObject("Overlay");
    // Switched off first, so that finding it active below is the request's doing.
    overlay->SetActive(false);
    ads->iInterstitial = overlay;
    Arm();
    PassInterval();
    int ran = 0;
    // The delay is 1 second of game time: after 0.5 nothing has been shown, after 1.5 the
    // advertisement is up. The overlay covers the wait and is gone once the advertisement has
    // closed.
    ASSERT_TRUE(ads->ShowInterstitial([&] { ++ran; }, 1.0f));
    EXPECT_TRUE(overlay->activeSelf());
    Seconds(0.5f);
    EXPECT_EQ(network->shownCount(AdFormat::Interstitial), 0);
    Seconds(1);
    EXPECT_EQ(network->shownCount(AdFormat::Interstitial), 1);
    Seconds(network->settings().showSeconds + 0.5f);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(overlay->activeSelf());
}

TEST_F(AdsManagerTest, AnAdvertisementThatFailsToShowStillContinuesOnce) {
    // Loading still succeeds, so the request is accepted and returns true; the failure comes later
    // and has to end in the same continuation as a normal close.
    network->settings().displayFails = true;
    Start();
    Arm();
    PassInterval();
    int ran = 0;
    ASSERT_TRUE(ads->ShowInterstitial([&] { ++ran; }));
    Seconds(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // One load at the start and one after the failure.
    EXPECT_EQ(network->loadCount(AdFormat::Interstitial), 2) << "reloaded at once";
}

TEST_F(AdsManagerTest, TheIntervalRunsInRealTimeButNotWhileAnAdvertisementShows) {
    config->InterstitialInterval = 4;
    Start();
    Arm();
    // A long rewarded video: the interval waits while it shows.
    network->settings().autoClose = false;
    ASSERT_TRUE(ads->ShowRewarded([](bool) {}));
    // Six seconds exceed the whole 4 second interval, so if time under an advertisement counted,
    // an interstitial would be allowed right after the close.
    Seconds(6);
    ASSERT_TRUE(network->Close());
    Seconds(1); // the next interstitial is loaded again
    EXPECT_FALSE(ads->IsInterstitial(false));
    Time::SetTimeScale(0); // stopped by the game: real time still runs
    Seconds(2.5f);
    EXPECT_TRUE(ads->IsInterstitial(false));

    // After an interstitial the interval starts again at its close.
    Time::SetTimeScale(1);
    ASSERT_TRUE(ads->ShowInterstitial([] {}));
    // 3 seconds on screen and 3 after the close make 6, yet the gate is still shut, because
    // counting begins at the close. Another 1.5 gives 4.5 and opens it.
    Seconds(3);
    ASSERT_TRUE(network->Close());
    Seconds(3);
    EXPECT_FALSE(ads->IsInterstitial(false));
    Seconds(1.5f);
    EXPECT_TRUE(ads->IsInterstitial(false));
}

TEST_F(AdsManagerTest, RewardedVideosAnswerWhetherTheyEarnedTheReward) {
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched);
        DestroyScene();
        network->Reset();
        network->settings().rewardEarned = watched;
        Start();
        std::vector<bool> answers;
        float scaleSeen = -1;
        ASSERT_TRUE(ads->ShowRewarded([&](bool earned) {
            answers.push_back(earned);
            scaleSeen = Time::timeScale();
        }));
        Frame();
        EXPECT_TRUE(ads->rewardedVisible());
        EXPECT_EQ(Time::timeScale(), 0.0f);
        Seconds(network->settings().showSeconds + 1);
        // Comparing the whole list checks both the answer and that it came exactly once.
        EXPECT_EQ(answers, std::vector<bool>{watched});
        EXPECT_EQ(scaleSeen, 1.0f);
        EXPECT_FALSE(ads->rewardedVisible());
        // The impression is reported whether or not the reward was earned.
        EXPECT_EQ(analytics->GetSession().ads_rewarded.size(), 1u);
    }
}

TEST_F(AdsManagerTest, NoRewardedVideoReadyAnswersFalseAtOnce) {
    network->settings().fill = AdFill::Fail;
    Start();
    ASSERT_FALSE(ads->IsRewardBasedVideo());
    // The answer must be in the list as soon as the call returns, since no frame is run before the
    // check.
    std::vector<bool> answers;
    EXPECT_FALSE(ads->ShowRewarded([&](bool earned) { answers.push_back(earned); }));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(AdsManagerTest, TheBannerHidesAndShowsWithItsBackdrop) {
    config->BannerDisplayOnInit = false;
    SceneObject* backdrop = nullptr;
    {
        LogCapture log;
        AddReportingServices();
        backdrop = scene().CreateObject("BannerBackdrop");
        ads->iBanner = backdrop;
        // False asks for the banner to be shown. Before the mediation has started this ends in a
        // warning and is not remembered, so the banner is still down a second later.
        ads->HideBanner(false);
        EXPECT_TRUE(log.Contains("[Varnic][CONFIG][Ads] not init", LogLevel::Warning)) << "before the mediation starts";
        Seconds(1);
    }
    EXPECT_FALSE(network->bannerVisible()) << "not shown at start without BannerDisplayOnInit";
    ads->HideBanner(false);
    EXPECT_TRUE(network->bannerVisible());
    EXPECT_TRUE(backdrop->activeSelf());
    EXPECT_FALSE(ads->bannerHidden());
    // The banner needs this frame on screen before it is hidden; the single impression checked
    // below depends on it.
    Frame();
    ads->HideBanner(true);
    EXPECT_FALSE(network->bannerVisible());
    EXPECT_FALSE(backdrop->activeSelf());
    EXPECT_TRUE(ads->bannerHidden());
    const SessionData& s = analytics->GetSession();
    EXPECT_EQ(s.ads_banner.size(), 1u) << "its impression was paid once it was seen";
}

// The stand-in's screens follow the mediation, and the player's taps reach it.
TEST_F(AdsManagerTest, TheStandInScreensShowTheAdvertisementTheBannerAndTheDebugger) {
    // Without automatic closing the advertisement stays up until the close button is pressed, so
    // the test can look at both states of the screen.
    network->settings().autoClose = false;
    Start();
    auto make = [&](const char* name, SceneObject* parent = nullptr) {
        SceneObject* o = scene().CreateObject(name, parent);
        o->AddComponent<RectTransform>();
        return o;
    };
    SceneObject* full = make("FullScreen");
    SceneObject* advert = make("Card", full);
    SceneObject* close = make("bClose", full);
    SceneObject* countdown = make("Seconds", full);
    SceneObject* strip = make("BannerStrip");
    SceneObject* debugger = make("Debugger");
    SceneObject* report = make("Report", debugger);
    // The screen's fields are assigned while Awake is deferred, so its creation step finds them
    // set.
    scene().BeginDeferAwake();
    auto* screen = make("StandInAds")->AddComponent<StandInAdScreen>();
    screen->fullScreen = full;
    screen->advert = advert->AddComponent<Button>();
    screen->closeButton = close->AddComponent<Button>();
    screen->closeCountdown = countdown->AddComponent<Text>();
    screen->bannerStrip = strip;
    screen->bannerButton = strip->AddComponent<Button>();
    screen->debugger = debugger;
    screen->debuggerText = report->AddComponent<Text>();
    scene().EndDeferAwake();
    Frame();
    EXPECT_FALSE(full->activeSelf());
    EXPECT_TRUE(strip->activeSelf()) << "the banner is up";
    // Tapped while the banner is up; the count at the end shows that the tap reached analytics.
    screen->bannerButton->onClick.Invoke();

    Arm();
    PassInterval();
    int ran = 0;
    ASSERT_TRUE(ads->ShowInterstitial([&] { ++ran; }));
    Frames(2);
    EXPECT_TRUE(full->activeSelf());
    EXPECT_FALSE(strip->activeSelf()) << "nothing over the advertisement";
    EXPECT_FALSE(close->activeSelf());
    EXPECT_EQ(screen->closeCountdown->text(), "2");
    // A tap on the advertisement counts as a click but does not close it: the continuation has
    // still not run after showSeconds.
    screen->advert->onClick.Invoke();
    Seconds(network->settings().showSeconds);
    EXPECT_TRUE(close->activeSelf());
    EXPECT_FALSE(countdown->activeSelf());
    EXPECT_EQ(ran, 0);
    // The continuation runs inside the click itself, whereas the screens follow the network's
    // state and need the next frame to catch up.
    screen->closeButton->onClick.Invoke();
    EXPECT_EQ(ran, 1);
    Frame();
    EXPECT_FALSE(full->activeSelf());
    EXPECT_TRUE(strip->activeSelf());

    ads->ShowMediationDebugger();
    Frame();
    EXPECT_TRUE(debugger->activeSelf());
    // Two loads for one show: the first at the start, the second to replace the advertisement just
    // used.
    EXPECT_NE(screen->debuggerText->text().find("Interstitial: 2 loads, 1 shown"), std::string::npos)
        << screen->debuggerText->text();

    const auto& events = analytics->GetSession().events;
    // An event that was never logged counts as 0, so a missing one fails the comparison instead of
    // reading past the end.
    auto count = [&](const char* key) {
        const auto it = std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.first == key; });
        return it == events.end() ? 0 : it->second;
    };
    EXPECT_EQ(count("banner_click"), 1);
    EXPECT_EQ(count("interstitial_click"), 1);
    // The strip left and came back around the interstitial, and that does not count as a second
    // show.
    EXPECT_EQ(count("banner_show"), 1);
}

TEST_F(AdsManagerTest, ThePrivacyEntryOpensThePageOutsideTheConsentRegion) {
    network->settings().consentDialogApplies = false;
    Start();
    ads->DisplayGDPR();
    EXPECT_EQ(Browser::lastOpened(), std::string(AdsManager::DATA_PRIVACY_URL));
}

TEST_F(AdsManagerTest, ThePrivacyEntryOpensTheConsentScreenAndBringsTheBannerBackAfter) {
    network->settings().consentDialogApplies = true;
    GdprManager* gdpr = nullptr;
    // The consent screen is added through `more` so that it sits under the services, with its
    // canvas and button assigned, before they wake and the manager looks for it.
    Start([&](QLManager& m) {
        SceneObject* screen = scene().CreateObject("Gdpr", &m.object());
        gdpr = screen->AddComponent<GdprManager>();
        gdpr->canvas = scene().CreateObject("Canvas", screen);
        SceneObject* accept = scene().CreateObject("bS1Accept", screen);
        accept->AddComponent<RectTransform>();
        gdpr->bS1Accept = accept->AddComponent<Button>();
    });
    ASSERT_EQ(QLManager::instance->gdprManager(), gdpr);
    ASSERT_TRUE(ads->hasDataPrivacy());
    ASSERT_TRUE(network->bannerVisible());
    // The stored answer and the network's consent are both set to false, so the consent found
    // after the click must come from accepting.
    QLManager::instance->dataManager()->SetGdprAds(false);
    network->SetHasUserConsent(false);

    ads->DisplayGDPR();
    EXPECT_TRUE(gdpr->IsShown());
    EXPECT_FALSE(network->bannerVisible()) << "nothing over the consent screen";
    // One click hides the screen, passes the consent on and brings the banner back, all before
    // another frame runs.
    gdpr->bS1Accept->onClick.Invoke();
    EXPECT_FALSE(gdpr->IsShown());
    EXPECT_TRUE(network->consent()) << "the answer reaches the mediation";
    EXPECT_TRUE(network->bannerVisible());
}

} // namespace
} // namespace th
