/*
 * Runs the sample assignment through whole launches: a draw picks one of "control" and the
 * configured names, the pick is prefixed with the campaign version and stored under
 * QL_PLAYER_SAMPLE, and a later launch reads it back. AddReportingServices starts a launch and
 * DestroyScene ends it, while Prefs outlives both. Config and the replaced draw must therefore be
 * set before the services are added, and a loop that needs a new player clears Prefs first.
 */
#include <gtest/gtest.h>

#include "tests/game/services/RequestFixture.h"

namespace th {
namespace {

class ABTestingTest : public test::ReportingServices {};

TEST_F(ABTestingTest, TheDrawPicksOneSampleOfEqualShare) {
    struct Case {
        std::vector<std::string> samples;
        float r;
        const char* sample;
    };
    // Control takes a share too, so {"b"} gives two halves and 0.5 already belongs to b. {"b",
    // "c"} gives thirds: 0.5 lies between 0.333 and 0.667, hence b, and 0.7 gives c. Names are
    // trimmed, and an empty list assigns nobody, not even to control.
    const Case cases[] = {
        {{"b"}, 0.0f, "1-control"},  {{"b"}, 0.4999f, "1-control"}, {{"b"}, 0.5f, "1-b"}, {{"b"}, 0.99f, "1-b"},
        {{"b"}, 1.0f, ""}, // the top of the range qualifies for none
        {{" b ", "c"}, 0.5f, "1-b"}, {{"b", "c"}, 0.7f, "1-c"},     {{}, 0.1f, ""},
    };
    for (const Case& c : cases) {
        Prefs::DeleteAll();
        config->ABSamples = c.samples;
        ABTestingManager::SetDrawForTests([r = c.r] { return r; });
        AddReportingServices();
        EXPECT_EQ(ab->GetPlayerSample(), c.sample) << c.r;
        // A draw that qualified for none is stored as well, as an empty value.
        EXPECT_TRUE(Prefs::HasKey("QL_PLAYER_SAMPLE"));
        EXPECT_EQ(Prefs::GetString("QL_PLAYER_SAMPLE"), c.sample);
        DestroyScene();
    }
}

TEST_F(ABTestingTest, TheRealDrawSplitsPlayersEvenly) {
    ABTestingManager::SetDrawForTests(nullptr);
    AddReportingServices();
    int control = 0;
    for (int i = 0; i < 2000; ++i) {
        ab->SetSample(std::nullopt);
        ab->GenerateSample();
        const std::string s = ab->GetSample();
        ASSERT_TRUE(s == "1-control" || s == "1-b") << s;
        control += s == "1-control";
    }
    // 1000 is expected with a standard deviation of about 22, so a margin of 150 practically never
    // fails by chance.
    EXPECT_GT(control, 850);
    EXPECT_LT(control, 1150);
}

TEST_F(ABTestingTest, TheSampleIsDrawnOnceAndKeptAcrossLaunchesAndVersions) {
    AddReportingServices();
    EXPECT_EQ(ab->GetPlayerSample(), "1-control");
    DestroyScene();

    // Next launch: another draw would say 1-b, and the campaign moved on.
    ABTestingManager::SetDrawForTests([] { return 0.9f; });
    config->ABVersion = 2;
    AddReportingServices();
    EXPECT_EQ(ab->GetPlayerSample(), "1-control");
    // The name asked for gets the current version, and 2-control does not equal the stored
    // 1-control.
    EXPECT_FALSE(ab->IsPlayerSample("control")) << "2-control now";
    EXPECT_FALSE(ab->IsPlayerSampleContaine("control"));
    EXPECT_FALSE(ab->IsPlayerSampleContaine("b"));
    EXPECT_EQ(ab->GetABSamples(), (std::vector<std::string>{"2-control", "2-b"}));
    EXPECT_FLOAT_EQ(ab->GetABPercent(), 0.5f);
}

TEST_F(ABTestingTest, QueriesOfTheSample) {
    AddReportingServices();
    EXPECT_TRUE(ab->IsPlayerSample("control"));
    EXPECT_TRUE(ab->IsPlayerSample(" control "));
    EXPECT_FALSE(ab->IsPlayerSample("b"));
    EXPECT_TRUE(ab->IsPlayerSampleContaine("contr"));
    EXPECT_FALSE(ab->IsPlayerSampleContaine("b"));
    EXPECT_EQ(ab->ConvertSample("  x ", true), "x");
    EXPECT_EQ(ab->ConvertSample("  x ", false), "1-x");

    // Cached per name, as the game asks every frame.
    ab->SetSample("1-b");
    EXPECT_TRUE(ab->IsPlayerSample("control")) << "the answer of this process stays";
    ab->SetSample(std::nullopt);
    EXPECT_FALSE(ab->IsSample());
    EXPECT_EQ(ab->GetSample(), "");
}

TEST_F(ABTestingTest, ADebugBuildMayForceASampleWithoutStoringIt) {
    config->ABForcedSample = "b";
    AddReportingServices();
#ifdef NDEBUG
    EXPECT_EQ(ab->GetPlayerSample(), "1-control");
#else
    EXPECT_EQ(ab->GetPlayerSample(), "1-b");
#endif
    EXPECT_EQ(Prefs::GetString("QL_PLAYER_SAMPLE"), "1-control");
}

TEST_F(ABTestingTest, TheStartLogsTheSampleWhenAsked) {
    for (const bool debugLog : {true, false}) {
        Prefs::DeleteAll();
        config->ABDebugLog = debugLog;
        // The capture must exist before the services start, or their line is missed.
        LogCapture log;
        AddReportingServices();
        Frame();
        EXPECT_EQ(log.Contains("[AB Testing] : 1-control"), debugLog);
        DestroyScene();
    }
}

} // namespace
} // namespace th
