// The configuration the game ships, and how the services layer shows keys.
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "game/services/QLConfig.h"

namespace th {
namespace {

TEST(QLConfig, TheShippedConfigurationOffersEveryFeatureAndHoldsItsKeys) {
    // An asset loaded by an earlier test would not be parsed again, and the log check would then
    // have nothing to see.
    Assets::UnloadAll();
    LogCapture log;
    const QLConfig* c = QLConfig::Create();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u) << "every member is known and fits";
    EXPECT_EQ(c->name(), "QLConfigData");
    EXPECT_TRUE(c->Vibration);
    EXPECT_TRUE(c->SoundEffect);
    EXPECT_TRUE(c->SoundMusic);
    EXPECT_FALSE(c->gameQlId.empty());
    EXPECT_GE(c->ABSamples.size(), 1u);
    EXPECT_TRUE(c->ABForcedSample.empty()) << "a shipped game forces no sample";
    EXPECT_GT(c->InterstitialInterval, 0.0f);
    EXPECT_EQ(c->activeLogs, QLLogCategories::None);
    EXPECT_FALSE(c->SocialAppId.empty());
    EXPECT_FALSE(c->MmpPrimaryAppToken.empty());
    // The second attribution SDK's key: 32 upper-case letters and digits.
    EXPECT_EQ(c->MmpSecondaryApiKey.size(), 32u);
    // The cast matters because std::isdigit is undefined for negative values, which a plain char
    // can hold.
    EXPECT_TRUE(std::all_of(c->MmpSecondaryApiKey.begin(), c->MmpSecondaryApiKey.end(), [](char ch) {
        return std::isdigit(static_cast<unsigned char>(ch)) || (ch >= 'A' && ch <= 'Z');
    }));
    Assets::UnloadAll();
}

TEST(QLConfig, WarningsAndMaskedSecrets) {
    LogCapture log;
    // The prefix is joined without a space, so a caller's own bracketed tag continues the chain of
    // tags.
    QLConfig::LogWarning("[Ads] not init");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "[Varnic][CONFIG][Ads] not init");
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);

    struct Case {
        const char* secret;
        const char* shown;
    };
    // An empty secret stays empty, so a missing key can be told from a hidden one. The eight
    // characters of "12345678" show nothing, while the long key shows its last four. The four
    // stars are the same for each non-empty secret and do not give away its length.
    for (const Case c : {Case{"", ""}, Case{"abc", "****"}, Case{"12345678", "****"},
                         Case{"QSLOJOLIE8NSB1IARJFQ21IQWO591X1U", "****1X1U"}}) {
        EXPECT_EQ(QLConfig::Masked(c.secret), c.shown) << c.secret;
    }
}

} // namespace
} // namespace th
