#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/sdk/AdNetwork.h"

namespace th {
namespace {

// What a listener heard, in order.
struct Heard : AdNetworkListener {
    // Each callback adds one short text, so a single comparison checks which events came, how
    // often and in what order.
    std::vector<std::string> events;
    void OnSdkInitialized(const AdSdkConfiguration& c) override { events.push_back("init " + c.countryCode); }
    void OnAdLoaded(AdFormat, const AdInfo& i) override { events.push_back("loaded " + i.adUnitId); }
    void OnAdLoadFailed(AdFormat, const std::string& unit) override { events.push_back("load failed " + unit); }
    void OnAdDisplayed(AdFormat, const AdInfo&) override { events.push_back("displayed"); }
    void OnAdClicked(AdFormat, const AdInfo&) override { events.push_back("clicked"); }
    void OnAdRevenuePaid(AdFormat, const AdInfo&) override { events.push_back("paid"); }
    void OnAdHidden(AdFormat, const AdInfo&) override { events.push_back("hidden"); }
    void OnRewardReceived(const AdInfo&) override { events.push_back("reward"); }
};

class StandInAdNetworkTest : public ::testing::Test {
protected:
    // The clock is static, so time left over from an earlier test would otherwise carry into this
    // one.
    void SetUp() override { Time::Reset(); }
    // Advances time in steps of 1/60 second and pumps inside each frame, where the network can see
    // the new time. Adding 0.5 rounds the frame count instead of cutting it: 0.5 seconds gives
    // 30.5, so 30 frames.
    void Run(StandInAdNetwork& n, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            Time::BeginFrame(1.0f / 60.0f);
            n.Pump();
            Time::EndFrame();
        }
    }
    Heard heard;
};

TEST_F(StandInAdNetworkTest, TheAdvertisementClosesOnlyOnceItsButtonIsOffered) {
    StandInAdNetwork n;
    // With automatic closing off, the advertisement stays up until Close succeeds, which is what
    // the long wait below relies on.
    n.settings().autoClose = false;
    n.SetListener(&heard);
    n.Initialize("key", "user", false);
    n.Load(AdFormat::Rewarded, "r");
    Run(n, 1);
    ASSERT_TRUE(n.IsReady(AdFormat::Rewarded, "r"));
    n.Show(AdFormat::Rewarded, "r");
    EXPECT_FALSE(n.Close()) << "not before it is displayed";
    Run(n, 0.5f);
    EXPECT_TRUE(n.onScreen());
    // Half a second after Show the advertisement is up but its close button is still more than a
    // second away, so Close must refuse and change nothing.
    EXPECT_GT(n.closeIn(), 1.0f);
    EXPECT_FALSE(n.Close());
    n.Click();
    Run(n, 10);
    EXPECT_TRUE(n.onScreen()) << "it waits for the player";
    // The countdown stops at exactly 0 however long the wait, and never goes negative.
    EXPECT_EQ(n.closeIn(), 0.0f);
    EXPECT_TRUE(n.Close());
    EXPECT_FALSE(n.onScreen());
    // The click falls after the payment because it was made once the advertisement was up. The
    // reward must be heard before the hiding, and the refused Close calls leave no trace.
    const std::vector<std::string> expected = {"init FR", "loaded r", "displayed", "paid",
                                               "clicked", "reward",   "hidden"};
    EXPECT_EQ(heard.events, expected);
}

TEST_F(StandInAdNetworkTest, FailingAndAbsentMediations) {
    StandInAdNetwork failing;
    failing.settings().fill = AdFill::Fail;
    failing.SetListener(&heard);
    failing.Initialize("key", "user", false);
    failing.Load(AdFormat::Interstitial, "i");
    failing.CreateBanner("b");
    Run(failing, 1);
    // A failing fill still lets the network initialize; only the load is reported as failed.
    EXPECT_EQ(heard.events, (std::vector<std::string>{"init FR", "load failed i"})) << "no banner fill either";

    StandInAdNetwork absent;
    absent.settings().fill = AdFill::None;
    // Both networks write to the same listener, so the first one's events are cleared before the
    // second starts.
    heard.events.clear();
    absent.SetListener(&heard);
    absent.Initialize("key", "user", false);
    Run(absent, 2);
    EXPECT_FALSE(absent.IsInitialized());
    EXPECT_TRUE(heard.events.empty());

    // Starts at a value other than the expected one, so the check below proves that ParseFill
    // wrote to it.
    AdFill fill = AdFill::Fill;
    EXPECT_TRUE(StandInAdNetwork::ParseFill("none", fill));
    EXPECT_EQ(fill, AdFill::None);
    EXPECT_FALSE(StandInAdNetwork::ParseFill("always", fill));
}

// No listener is set here, so loading and reporting have to work without one.
TEST_F(StandInAdNetworkTest, TheDebuggerReportsEachFormat) {
    StandInAdNetwork n;
    n.Initialize("key", "user", false);
    n.SetHasUserConsent(true);
    n.Load(AdFormat::Interstitial, "i");
    Run(n, 1);
    n.ShowMediationDebugger();
    EXPECT_TRUE(n.debuggerOpen());
    const std::string report = n.DebugReport();
    EXPECT_NE(report.find("Mediation: started"), std::string::npos) << report;
    EXPECT_NE(report.find("Consent: given"), std::string::npos) << report;
    EXPECT_NE(report.find("Interstitial: 1 loads, 0 shown, ready"), std::string::npos) << report;
    EXPECT_NE(report.find("Rewarded: 0 loads, 0 shown, not ready"), std::string::npos) << report;
    EXPECT_NE(report.find("Banner: not created"), std::string::npos) << report;
    // The search is for the bare letters of the account key given above, so no wording in the
    // report may contain them either.
    EXPECT_EQ(report.find("key"), std::string::npos) << "the account key is not shown";
    n.CloseDebugger();
    EXPECT_FALSE(n.debuggerOpen());
}

} // namespace
} // namespace th
