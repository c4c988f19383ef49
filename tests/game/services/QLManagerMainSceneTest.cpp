// The services object of the main scene, as the game loads it.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/Http.h"
#include "tests/game/services/ServicesLayerFixture.h"

namespace th {
namespace {

class QLManagerMainSceneTest : public test::ServicesLayerTest {
protected:
    void TearDown() override {
        // The scene goes first because its components still point to the configuration that
        // UnloadAll releases.
        DestroyScene();
        Assets::UnloadAll(); // the shared configuration asset was changed
        ServicesLayerTest::TearDown();
    }
    QLManager* Load() {
        Assets::SetRoot(TH_ASSETS_DIR);
        // An ASSERT cannot be used in a function that returns a value. A failed load is recorded
        // here, and the callers check the returned pointer before using it.
        EXPECT_TRUE(LoadScene(scene(), "scenes/Main"));
        return QLManager::instance.Get();
    }
};

TEST_F(QLManagerMainSceneTest, EveryServiceManagerIsFoundAndTheSdksStart) {
    QLManager* m = Load();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->qlConfig, nullptr);
    EXPECT_EQ(m->qlConfig->name(), "QLConfigData");
    EXPECT_NE(m->dataManager(), nullptr);
    EXPECT_NE(m->adsManager(), nullptr);
    EXPECT_NE(m->noInternetManager(), nullptr);
    EXPECT_NE(m->settingManager(), nullptr);
    EXPECT_NE(m->vibrationManager(), nullptr);
    // The managers that are dereferenced further down are asserted, so a missing one ends the test
    // instead of crashing it.
    ASSERT_NE(m->socialManager(), nullptr);
    ASSERT_NE(m->rateManager(), nullptr);
    EXPECT_NE(m->pushNotificationManager(), nullptr);
    EXPECT_NE(m->requestManager(), nullptr);
    EXPECT_NE(m->analyticsManager(), nullptr);
    EXPECT_NE(m->abTestingManager(), nullptr);
    EXPECT_NE(m->mmpManager(), nullptr);
    // The SDK checks come after one frame, which gives the loaded components the chance to start.
    Frame();
    EXPECT_TRUE(m->socialManager()->IsEnable());
    EXPECT_EQ(social.activations(), 1);
    EXPECT_EQ(rate.androidPackage(), QLConfig::GetAndroidId()) << "the rate prompt is enabled and knows the game";
}

TEST_F(QLManagerMainSceneTest, NoKeyTokenOrAdvertisingIdReachesTheLogInTheClear) {
    const std::string adId = "38400000-8cf0-11bd-b23e-10b96e40000d";
    // Gives the run a known advertising id, so the search at the end has an exact text to look
    // for.
    SystemInfo::SetAdvertisingIdForTests(adId);
    Http::SetBackendOverride("http://127.0.0.1:9/v"); // nothing listens: the posts fail at once
    LogCapture log;
    Assets::SetRoot(TH_ASSETS_DIR);
    // The scene uses this same shared asset, so the edits below reach each scene loaded in the
    // loop, and the pointer stays good when a scene is destroyed.
    QLConfig* config = QLConfig::Create();
    ASSERT_NE(config, nullptr);
    // Every category that writes lines, one after the other, over a run with a play and a pause.
    config->AdNetworkSdkKey = "mediation-account-key-0123456789abcdef";
    config->AndroidInterstitial = "interstitial-unit";
    // The categories are set one at a time, not combined, because request lines appear only when
    // Requests is the whole setting.
    for (const QLLogCategories category :
         {QLLogCategories::Requests, QLLogCategories::AdMediation, QLLogCategories::Resources}) {
        config->activeLogs = category;
        QLManager* m = Load();
        ASSERT_NE(m, nullptr);
        Frames(30);
        m->OnGameStarted(1);
        Frames(10);
        scene().Pause(true);
        scene().Pause(false);
        Frames(30);
        m->OnGameFinished(true, 0);
        DestroyScene();
    }
    // Both overrides are process-wide. They are cleared before the ASSERT below, which leaves the
    // test at once when it fails.
    Http::SetBackendOverride("");
    SystemInfo::SetAdvertisingIdForTests("");
    // With an empty log the search below would pass without having looked at anything.
    ASSERT_FALSE(log.Entries().empty());
    // Each of these must be non-empty, since an empty string is found in any text and would fail
    // on the first line.
    const std::string secrets[] = {config->MmpPrimaryAppToken, config->MmpSecondaryApiKey, config->AdNetworkSdkKey,
                                   adId, QLConfig::deviceKey()};
    for (const auto& e : log.Entries()) {
        for (const std::string& secret : secrets)
            EXPECT_EQ(e.text.find(secret), std::string::npos) << e.text;
    }
}

} // namespace
} // namespace th
