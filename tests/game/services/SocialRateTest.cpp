// The social SDK's activation and the rate prompt, over the stand-ins.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "tests/game/services/ServicesLayerFixture.h"

namespace th {
namespace {

using SocialTest = test::ServicesLayerTest;
using RateTest = test::ServicesLayerTest;

TEST_F(SocialTest, WithoutAnAppIdOneConfigurationWarningAndTheSdkStaysOff) {
    // The capture has to exist before the services are added, because the warning is logged while
    // they awake.
    LogCapture log;
    AddAllServices();
    EXPECT_TRUE(log.Contains("[Varnic][CONFIG][Social]", LogLevel::Warning));
    int warnings = 0;
    // Contains proves at least one such warning; counting the entries proves there is no second.
    for (const auto& e : log.Entries())
        warnings += e.level == LogLevel::Warning && e.text.starts_with("[Varnic][CONFIG][Social]");
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(socialManager->IsEnable());
    EXPECT_EQ(social.initCount(), 0);
    social.SetGameShown(false);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "no visibility handler while disabled";
}

TEST_F(SocialTest, AnAppIdStartsTheSdkAndReportsOneActivation) {
    // Set before AddAllServices, which is where the id is read. No Frame is run before the checks,
    // so the SDK must start and activate during awake.
    config->SocialAppId = "418276593020147";
    AddAllServices();
    EXPECT_TRUE(socialManager->IsEnable());
    EXPECT_EQ(social.initCount(), 1);
    EXPECT_EQ(social.appId(), "418276593020147");
    EXPECT_EQ(social.activations(), 1);

    // The SDK's own screen covers the game: game time stops until it shows again.
    social.SetGameShown(false);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    social.SetGameShown(true);
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // The next process finds the SDK started: it activates without starting it again.
    DestroyScene();
    AddAllServices();
    EXPECT_EQ(social.initCount(), 1);
    EXPECT_EQ(social.activations(), 2);
}

TEST_F(SocialTest, ASdkThatFailsToStartIsReportedAndNotActivated) {
    config->SocialAppId = "418276593020147";
    social.failInit = true;
    LogCapture log;
    AddAllServices();
    EXPECT_TRUE(log.Contains("[Social] Failed to Initialize the social SDK", LogLevel::Error));
    EXPECT_EQ(social.activations(), 0);
}

TEST_F(SocialTest, AVisibilityCallbackAfterTheManagerIsGoneDoesNothing) {
    config->SocialAppId = "418276593020147";
    AddAllServices();
    DestroyScene();
    // Puts the clock at a known 1 after the scene has gone. A handler still registered would set
    // it to 0 on the next line, as the hidden game does in the activation test.
    Time::SetTimeScale(1);
    social.SetGameShown(false);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(RateTest, AWonPlayAsksForThePromptOnlyWhenItIsEnabled) {
    struct Case {
        bool rateBoxShow;
        bool levelComplete;
        bool shown;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "RateBoxShow " << c.rateBoxShow << ", won " << c.levelComplete);
        StandInRatePrompt prompt;
        RatePrompt::SetPlatform(&prompt);
        config->RateBoxShow = c.rateBoxShow;
        config->appleId = "6471839205";
        AddAllServices();
        Frame(); // start: the store ids go to the prompt when enabled
        EXPECT_EQ(prompt.appleId(), c.rateBoxShow ? "6471839205" : "");
        EXPECT_EQ(prompt.androidPackage(), c.rateBoxShow ? QLConfig::GetAndroidId() : "");
        rateManager->OnGameFinished(c.levelComplete);
        EXPECT_EQ(rateManager->IsShow(), c.shown);
        EXPECT_EQ(prompt.shownCount(), c.shown ? 1 : 0);
        DestroyScene();
        // The local prompt dies at the end of this pass, so the fixture's one is put back first;
        // otherwise RatePrompt would keep a pointer to a destroyed object. The scene that uses it
        // is already gone by then.
        RatePrompt::SetPlatform(&rate);
    }
}

// Of the three Show calls after which the state is checked, the first unforced one opens the
// prompt, the second is refused and the forced one opens it again, hence a count of 2. Dismiss
// closes the first prompt, so the refusal is not mistaken for one still open.
TEST_F(RateTest, AForcedPromptIgnoresThePacingAndCloses) {
    config->RateBoxShow = true;
    AddAllServices();
    Frame();
    rateManager->Show(false);
    ASSERT_TRUE(rateManager->IsShow());
    rate.Dismiss();
    rateManager->Show(false); // the pacing allows one unforced prompt
    EXPECT_FALSE(rateManager->IsShow());
    rateManager->Show(true);
    EXPECT_TRUE(rateManager->IsShow());
    Seconds(rate.showSeconds + 0.5f);
    EXPECT_FALSE(rateManager->IsShow()) << "the prompt closes";
    EXPECT_EQ(rate.shownCount(), 2);
}

} // namespace
} // namespace th
