#include <gtest/gtest.h>

#include "tests/game/services/RequestFixture.h"

namespace th {
namespace {

class MmpTest : public test::ReportingServices {};

TEST_F(MmpTest, InitStartsTheActiveSdksInOrderWithTheirSettings) {
    struct Case {
        bool primaryOn, secondaryOn;
        const char* name;
    };
    const Case cases[] = {{true, true, "STANDIN_PRIMARY"},
                          {false, true, "STANDIN_SECONDARY"},
                          {true, false, "STANDIN_PRIMARY"},
                          {false, false, ""}};
    for (const Case& c : cases) {
        primary = {};
        secondary = {};
        config->MmpPrimary = c.primaryOn;
        config->MmpSecondary = c.secondaryOn;
        AddReportingServices();
        // The name follows from the switches alone, before Init has run. With both on the primary
        // one wins, and with both off the name is empty.
        EXPECT_EQ(mmp->GetMmpName(), c.name);
        EXPECT_FALSE(primaryManager->object().activeSelf());
        mmp->Init();
        EXPECT_EQ(primaryManager->object().activeSelf(), c.primaryOn);
        EXPECT_EQ(secondaryManager->object().activeSelf(), c.secondaryOn);
        EXPECT_EQ(primary.starts(), c.primaryOn ? 1 : 0);
        if (c.primaryOn) {
            EXPECT_EQ(primary.appToken(), "primary-token-1234");
            EXPECT_EQ(primary.environment(), PrimaryAttribution::Environment::Production);
            EXPECT_EQ(primary.logLevel(), PrimaryAttribution::LogLevel::Suppress);
        }
        EXPECT_EQ(secondary.HasInstance(), c.secondaryOn);
        if (c.secondaryOn) {
            EXPECT_EQ(secondary.apiKey(), "K7QF3M9XW2HT8RZ4PB6NV1CJ5YD0LGSA") << "the configuration's key";
            EXPECT_EQ(secondary.connects(), 1);
            EXPECT_TRUE(secondary.deepLinkPending());
        }
        // Attribution data depends on the secondary SDK only: in the {true, false} case the
        // primary has started and the result is still null.
        EXPECT_EQ(mmp->GetAttributionData() != nullptr, c.secondaryOn);
        DestroyScene();
    }
}

TEST_F(MmpTest, AMissingTokenWarnsAndStartsNothingAndNoKeyIsLogged) {
    config->MmpPrimaryAppToken = "";
    AddReportingServices();
    LogCapture log;
    mmp->Init();
    EXPECT_EQ(primary.starts(), 0);
    EXPECT_TRUE(log.Contains("[Varnic][CONFIG][MMP] the primary attribution app token is missing", LogLevel::Warning));
    // This check needs a non-empty key, which the fixture sets. Searching for an empty string
    // matches at position 0, so an empty key would fail on every entry.
    for (const auto& e : log.Entries())
        EXPECT_EQ(e.text.find(config->MmpSecondaryApiKey), std::string::npos) << e.text;
}

TEST_F(MmpTest, EventsConsentAndResumesReachTheSecondSdkOnceItExists) {
    AddReportingServices();
    // What is sent before Init is dropped, not queued: the event list further down holds
    // "level_up" and no "before".
    mmp->SendEvent("before");
    mmp->SetConsent(false);
    EXPECT_TRUE(secondary.events().empty());
    EXPECT_TRUE(secondary.optedIn()) << "no instance yet";
    scene().Pause(true);
    scene().Pause(false);
    EXPECT_EQ(secondary.connects(), 0);

    mmp->Init();
    mmp->Init(); // the instance exists: nothing again
    EXPECT_EQ(secondary.connects(), 1);
    mmp->SendEvent("level_up");
    mmp->SetConsent(false);
    EXPECT_FALSE(secondary.optedIn());
    mmp->SetConsent(true);
    EXPECT_TRUE(secondary.optedIn());
    EXPECT_EQ(secondary.events(), (std::vector<std::string>{"level_up"}));
    // Init made the first connect and leaving the pause makes the second. The same pair of calls
    // before Init left the count at 0.
    scene().Pause(true);
    scene().Pause(false);
    EXPECT_EQ(secondary.connects(), 2) << "connects again on resume";
}

TEST_F(MmpTest, TheDeepLinkFillsWhatItHasAndLeavesTheRest) {
    AddReportingServices();
    // The reference is taken once and read after both callbacks, so the manager has to update this
    // object in place.
    const AttributionData& a = secondaryManager->attributionData();
    // The flags arrive as text, and both "True" and "TRUE" read as true. The key "other" has no
    // field and must do no harm.
    SecondaryAttribution::DeepLinkData first = {{"advertising_id", "adv"},
                                                {"ad_network", "net"},
                                                {"campaign_id", "c1"},
                                                {"campaign_name", "spring"},
                                                {"site_id", "s"},
                                                {"referrer", "ref"},
                                                {"deferred_deeplink_url", "th://x"},
                                                {"+clicked_link", "True"},
                                                {"is_first_session", "TRUE"},
                                                {"other", "ignored"}};
    secondaryManager->DeferredDeeplinkCallback(first);
    EXPECT_TRUE(a.is_init);
    EXPECT_EQ(a.advertising_id, "adv");
    EXPECT_EQ(a.ad_network, "net");
    EXPECT_EQ(a.campaign_id, "c1");
    EXPECT_EQ(a.campaign_name, "spring");
    EXPECT_EQ(a.site_id, "s");
    EXPECT_EQ(a.referrer, "ref");
    EXPECT_EQ(a.deferred_deeplink_url, "th://x");
    EXPECT_TRUE(a.clicked_attribution_link);
    EXPECT_TRUE(a.is_first_session);

    // Text and flags treat a missing key differently. The campaign name stays "spring", while the
    // missing "+clicked_link" turns its flag from true to false. A present flag with other text,
    // here "yes", also reads false.
    secondaryManager->DeferredDeeplinkCallback({{"campaign_id", "c2"}, {"is_first_session", "yes"}});
    EXPECT_EQ(a.campaign_id, "c2");
    EXPECT_EQ(a.campaign_name, "spring") << "absent keys leave the field";
    EXPECT_FALSE(a.clicked_attribution_link) << "an absent flag reads false";
    EXPECT_FALSE(a.is_first_session);
}

} // namespace
} // namespace th
