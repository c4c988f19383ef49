/*
 * Drives the reporting services frame by frame with a simulated clock, then reads the session
 * record either from the back end that received it or straight from the manager. Plays, ad events
 * and frame times gather in the open session. A pause or a quit closes that session and posts it
 * if the player allows analytics, and a resume opens the next. Services are configured before
 * AddReportingServices creates them, and expected times follow from the number of frames run, so
 * adding or removing a Frames call changes the expected figures.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "support/CountingAllocator.h"
#include "tests/game/services/RequestFixture.h"

namespace th {
namespace {

using Json = nlohmann::ordered_json;

// Adds one step to the shared services fixture: pause, then fetch what was posted. The manager
// reacts to the scene's pause by itself, so no test tells it to close or send a session.
class AnalyticsTest : public test::ReportingServices {
protected:
    // Pauses and returns the record that reached the back end.
    Json PauseAndReceive(std::size_t nth = 1) {
        // The number nth is the total of posts since the test began, not since this pause, so a
        // test that pauses twice passes 1 and then 2. The count is checked with EXPECT because
        // ASSERT needs a function returning void. The size test on the return keeps a missing post
        // from being indexed, and the caller then gets a null Json.
        scene().Pause(true);
        const auto posted = Posted(nth);
        EXPECT_EQ(posted.size(), nth);
        return posted.size() >= nth ? posted[nth - 1] : Json();
    }
};

// 60 frames a second of 1/60 s each: the game clock is the frame count.
TEST_F(AnalyticsTest, APauseClosesThePlaysAndPostsTheWholeSession) {
    // The frames run before the pause are 30 + 30 + 60 + 12 = 132. The expected play times,
    // session time and frame figures below all derive from these four numbers.
    AddReportingServices();
    Frames(30); // the first ten are the load
    analytics->OnGameStarted(3);
    Frames(30);
    analytics->OnGameFinished(true, 2.5f);
    analytics->OnGameStarted(4);
    Frames(60);
    analytics->OnGameFinished(false, 0);
    analytics->OnGameStarted(5); // still open at the pause
    Frames(12);
    // The banner click between the two interstitial calls shows that a repeated event raises its
    // existing counter and does not start a second entry.
    analytics->InterstitialShow();
    analytics->BannerClick();
    analytics->InterstitialShow();

    // The pause closes the session while level 5 is still being played, so that play is reported
    // with the status START and the time it has had so far.
    const Json r = PauseAndReceive();
    EXPECT_EQ(r["sdk_version"], "1.26.1");
    EXPECT_EQ(r["game_key"], "abc");
    EXPECT_EQ(r["game_ab_testing"], "1-control");
    EXPECT_EQ(r["device_key"], "D");
    EXPECT_EQ(r["device_platform"], 2);
    // The three counters go by the status a play has at the close, not by calls made: three plays
    // were started, but only the one that never finished counts in nb_start.
    const Json& s = r["session"];
    EXPECT_TRUE(IsGuid(s["key"])) << s["key"];
    EXPECT_TRUE(s["is_first"]);
    EXPECT_EQ(s["nb_start"], 1) << "the open play";
    EXPECT_EQ(s["nb_win"], 1);
    EXPECT_EQ(s["nb_lose"], 1);
    EXPECT_NEAR(s["playtime"].get<int>(), 2183, 1) << "131 frames of game clock: it opened in the first";
    ASSERT_EQ(s["games"].size(), 3u);
    // Play times are frames over 60: 30 frames give 500 ms, 60 give 1000 ms and 12 give 200 ms.
    // The comparison allows 1 ms for rounding. Level 5 was never finished, so its score is 0.
    const std::tuple<int, float, const char*, int> plays[] = {
        {3, 2.5f, "WIN", 500}, {4, 0.0f, "LOSE", 1000}, {5, 0.0f, "START", 200}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& [level, score, status, ms] = plays[i];
        const Json& g = s["games"][i];
        EXPECT_EQ(g["level"], level) << i;
        EXPECT_FLOAT_EQ(g["score"].get<float>(), score) << i;
        EXPECT_EQ(g["status"], status) << i;
        EXPECT_NEAR(g["playtime"].get<int>(), ms, 1) << i;
    }
    EXPECT_EQ(s["events"], Json::parse(R"({"interstitial_show":2,"banner_click":1})"));
    EXPECT_EQ(s["events"].begin().key(), "interstitial_show") << "in the order they came";
    // No ad was on screen, as the calls above only count events. The ad figures are therefore 0,
    // and the overall rate equals the rate without ads.
    EXPECT_EQ(s["fps"], 60);
    EXPECT_EQ(s["fps_no_ads"], 60);
    EXPECT_EQ(s["fps_ads"], 0);
    EXPECT_EQ(s["time_ads"], 0);
    EXPECT_EQ(s["time_no_ads"], 2) << "122 later frames: 2.03 s";
    EXPECT_EQ(s["mediation"], "STANDIN");
    EXPECT_EQ(s["bundleID"], QLConfig::GetAndroidId());
    EXPECT_EQ(s["app_tracking_status"], "");
    EXPECT_TRUE(s["attribution"].is_object());
    EXPECT_TRUE(s["ads_interstitial"].is_array());
    // The pause leaves no session behind. Only a resume opens another one.
    EXPECT_FALSE(analytics->HasSession());
}

// Every member of the record, in order, with its JSON type.
TEST_F(AnalyticsTest, TheRecordHasEveryMemberInOrderWithItsType) {
    // The record is read here without a pause, so the session stays open and nothing has to reach
    // the back end.
    AddReportingServices();
    Frames(2);
    analytics->OnGameStarted(1);
    Frames(2);
    const Json r = Json::parse(analytics->GetAppJson());
    // The parser gives number_unsigned only to whole numbers that are not negative. A figure
    // written as 2.0 or as -1 would have another type and fail, even where its value looked right.
    const std::vector<std::pair<std::string, Json::value_t>> app = {
        {"device_key", Json::value_t::string},
        {"device_platform", Json::value_t::number_unsigned},
        {"device_advertising_id", Json::value_t::string},
        {"device_model", Json::value_t::string},
        {"device_os_version", Json::value_t::string},
        {"device_memory_size", Json::value_t::number_unsigned},
        {"device_processor_count", Json::value_t::number_unsigned},
        {"device_processor_frequency", Json::value_t::number_unsigned},
        {"device_processor_type", Json::value_t::string},
        {"game_key", Json::value_t::string},
        {"game_version", Json::value_t::string},
        {"game_ab_testing", Json::value_t::string},
        {"sdk_version", Json::value_t::string},
        {"session", Json::value_t::object}};
    const std::vector<std::pair<std::string, Json::value_t>> session = {{"key", Json::value_t::string},
                                                                        {"is_first", Json::value_t::boolean},
                                                                        {"nb_start", Json::value_t::number_unsigned},
                                                                        {"nb_win", Json::value_t::number_unsigned},
                                                                        {"nb_lose", Json::value_t::number_unsigned},
                                                                        {"playtime", Json::value_t::number_unsigned},
                                                                        {"time_load", Json::value_t::number_unsigned},
                                                                        {"time_no_ads", Json::value_t::number_unsigned},
                                                                        {"time_ads", Json::value_t::number_unsigned},
                                                                        {"fps", Json::value_t::number_unsigned},
                                                                        {"fps_no_ads", Json::value_t::number_unsigned},
                                                                        {"fps_ads", Json::value_t::number_unsigned},
                                                                        {"app_tracking_status", Json::value_t::string},
                                                                        {"push_notif_status", Json::value_t::string},
                                                                        {"attribution", Json::value_t::object},
                                                                        {"bundleID", Json::value_t::string},
                                                                        {"mmp", Json::value_t::string},
                                                                        {"mediation", Json::value_t::string},
                                                                        {"installerName", Json::value_t::string},
                                                                        {"events", Json::value_t::object},
                                                                        {"games", Json::value_t::array},
                                                                        {"ads_interstitial", Json::value_t::array},
                                                                        {"ads_rewarded", Json::value_t::array},
                                                                        {"ads_banner", Json::value_t::array}};
    // The length is asserted first, because the loop indexes the expected list by position and
    // would run past its end on a record with extra members. A failed ASSERT leaves only this
    // lambda, so the checks after the call still run. Order can be compared because ordered_json
    // keeps the members as they were written.
    const auto check = [](const nlohmann::ordered_json& j, const auto& members, const char* what) {
        ASSERT_EQ(j.size(), members.size()) << what << ": " << j.dump();
        std::size_t i = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++i) {
            EXPECT_EQ(it.key(), members[i].first) << what;
            EXPECT_EQ(it->type(), members[i].second) << what << "." << it.key();
        }
    };
    const auto ordered = nlohmann::ordered_json::parse(analytics->GetAppJson());
    check(ordered, app, "record");
    check(ordered["session"], session, "session");
    const auto play = ordered["session"]["games"][0];
    // Two frames have passed since the start, yet playtime is 0: the time of an open play is
    // filled in when the session closes, not when the record is read.
    EXPECT_EQ(play.dump(), R"({"level":1,"score":0,"status":"START","playtime":0})");
    // No attribution has been initialised in this test, so this is the empty form of the object:
    // the members are all present, with empty strings and false, and none is left out.
    EXPECT_EQ(ordered["session"]["attribution"].dump(),
              R"({"is_init":false,"advertising_id":"","ad_network":"","campaign_id":"","campaign_name":"",)"
              R"("site_id":"","referrer":"","deferred_deeplink_url":"","clicked_attribution_link":false,)"
              R"("is_first_session":false})");
    // Both getters describe the same open session, so reading the record neither closes it nor
    // gives it a new key.
    EXPECT_EQ(r["session"]["key"], Json::parse(analytics->GetSessionJson())["key"]);
}

// Two resumes make three sessions in one process. What belongs to a session starts afresh in each,
// while the frame figures keep adding up.
TEST_F(AnalyticsTest, AResumeOpensAFreshSessionAndEachPausePostsOne) {
    AddReportingServices();
    Frames(20);
    analytics->OnGameStarted(1);
    Frames(10);
    const Json first = PauseAndReceive(1);
    scene().Pause(false);
    EXPECT_TRUE(analytics->HasSession());
    // With no play open in the new session this call must change nothing. The empty games list and
    // the nb_win of 0 below check that no win is recorded for a play the session does not hold.
    analytics->OnGameFinished(true, 0); // its play closed with the first session
    Frames(30);
    const Json second = PauseAndReceive(2);

    EXPECT_NE(first["session"]["key"], second["session"]["key"]);
    EXPECT_TRUE(IsGuid(second["session"]["key"]));
    EXPECT_EQ(second["session"]["games"].size(), 0u);
    EXPECT_EQ(second["session"]["nb_win"], 0);
    EXPECT_NEAR(second["session"]["playtime"].get<int>(), 500, 1) << "from the resume on";
    // The process has run 20 + 10 + 30 frames, less ten of load, which is 50 frames or 0.83 s and
    // rounds to 1. Counting from the resume alone would give 30 frames or 0.5 s, which rounds half
    // to even to 0.
    EXPECT_EQ(second["session"]["time_no_ads"], 1) << "frame figures are over the process";

    // The quit posts the session open at that time.
    scene().Pause(false);
    // Three frames at 1/60 s are the 50 ms expected of the last session.
    Frames(3);
    scene().Quit();
    const auto posted = Posted(3);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_NEAR(posted[2]["session"]["playtime"].get<int>(), 50, 1);
}

// Declined on the consent screen, a session is closed but never sent; once
// the player agrees, the next one is.
TEST_F(AnalyticsTest, ASessionOfAPlayerWhoDeclinedAnalyticsIsNotSent) {
    // The player's answer is changed through the data manager after the services exist, so the
    // analytics manager has to look it up when it matters and cannot keep the value it started
    // with.
    QLManager* m = AddReportingServices();
    ASSERT_NE(m->dataManager(), nullptr);
    m->dataManager()->SetGdprAnalytics(false);
    Frames(20);
    analytics->OnGameStarted(1);
    Frames(10);
    scene().Pause(true);
    EXPECT_FALSE(analytics->HasSession()) << "closed all the same";
    scene().Pause(false);
    // Long enough for a post made at the pause to have arrived.
    FramesUntil([&] { return !Posted(0).empty(); }, 300);
    EXPECT_TRUE(Posted(0).empty()) << "nothing reached the back end";

    // The session open now began while the answer was still no. It is sent all the same, because
    // the answer at the moment of the pause decides, not the one at the opening.
    m->dataManager()->SetGdprAnalytics(true);
    Frames(45);
    scene().Pause(true);
    const auto posted = Posted(1);
    ASSERT_EQ(posted.size(), 1u);
    // Level 1 was started in the declined session. An empty list together with a single post shows
    // that the declined session was dropped and not kept back to be sent later.
    EXPECT_EQ(posted[0]["session"]["games"].size(), 0u) << "the session after the resume, not the declined one";
}

TEST_F(AnalyticsTest, TheFirstFramesAreTheLoadAndAdFramesCountApart) {
    // The ad unit, the interval and the length of the ad are set before the services are created.
    // An ad of 5 s outlasts the 30 frames measured below, so those all count as ad frames.
    config->AndroidInterstitial = "inter-unit";
    config->InterstitialInterval = 0;
    network->settings().showSeconds = 5.0f;
    AddReportingServices();
    ads->InitializeInterstitialAds();
    // Ten slow frames of loading: 0.25 s each.
    for (int i = 0; i < 10; ++i)
        scene().Frame(0.25f);
    Seconds(1.0f);                        // 60 frames of 1/60 s
    // The first request shows nothing and only starts the interval. With an interval of 0 the
    // second request may show its ad at once.
    ads->ShowInterstitial({}, -1, false); // arms the gate
    ASSERT_TRUE(ads->ShowInterstitial({}, -1, false));
    // The ad takes some frames to appear. They run at 1/60 s and count as frames without ads, so
    // however many are needed, fps_no_ads stays at 60. The limit of 120 turns an ad that never
    // shows into a failure instead of an endless loop.
    for (int i = 0; i < 120 && !ads->interstitialVisible(); ++i)
        Frame();
    ASSERT_TRUE(ads->interstitialVisible());
    for (int i = 0; i < 30; ++i)
        scene().Frame(1.0f / 30.0f); // 30 ad frames at 30 a second
    const Json s = PauseAndReceive()["session"];
    EXPECT_EQ(s["time_load"], 2) << "2.5 s, half to even";
    EXPECT_EQ(s["fps_ads"], 30);
    EXPECT_EQ(s["time_ads"], 1);
    EXPECT_EQ(s["fps_no_ads"], 60);
    // The overall rate lies between the two partial ones: with no waiting frames it would be 90
    // frames in 2 s, or 45. Counting the ten load frames too would give 100 frames in 4.5 s, about
    // 22, and break the lower bound.
    EXPECT_GT(s["fps"].get<int>(), 30);
    EXPECT_LT(s["fps"].get<int>(), 60);
}

// Only the play still open gets its time so far at the pause: a play that
// ended at once keeps its 0.
TEST_F(AnalyticsTest, ThePauseFillsInOnlyTheOpenPlaysTime) {
    AddReportingServices();
    Frames(15);
    analytics->OnGameStarted(1);
    analytics->OnGameFinished(false, 0); // lost in the frame it began
    // These 30 frames separate the two cases. If a playtime of 0 were taken to mean that the time
    // is not filled in yet, the pause would write 500 ms into the lost play.
    Frames(30);
    const Json s = PauseAndReceive()["session"];
    ASSERT_EQ(s["games"].size(), 1u);
    EXPECT_EQ(s["games"][0]["status"], "LOSE");
    EXPECT_EQ(s["games"][0]["playtime"], 0);
    EXPECT_EQ(s["nb_start"], 0);
}

TEST_F(AnalyticsTest, SessionKeysAreFreshGuidsEveryLaunch) {
    std::set<std::string> keys;
    // The set drops duplicates, so its final size equals the number of calls only if no two keys
    // were the same. The function is static and needs no services.
    for (int i = 0; i < 200; ++i) {
        const std::string key = AnalyticsManager::CreateGUIDV4();
        EXPECT_TRUE(IsGuid(key)) << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 200u);
}

TEST_F(AnalyticsTest, TheSessionCarriesTheAttributionRecordAsItStandsWhenPosted) {
    // The answer arrives as strings, in either letter case, while the session must carry real JSON
    // booleans: "TRUE" becomes true and "false" becomes false.
    secondary.deepLink = {{"advertising_id", "adv-1"},
                          {"campaign_name", "spring"},
                          {std::string(SecondaryAttribution::CLICKED_LINK_KEY), "TRUE"},
                          {"is_first_session", "false"}};
    AddReportingServices();
    Frames(2);
    // The session is already open before the attribution is initialised. Its values can reach the
    // posted record only if they are read at the time of posting, not copied at the opening.
    EXPECT_FALSE(Json::parse(analytics->GetSessionJson())["attribution"]["is_init"]);
    mmp->Init();
    Frames(2); // the deep link's answer arrives
    const Json s = PauseAndReceive()["session"];
    // The session names the primary service under mmp, although the attribution values beside it
    // come from the secondary one's deep link.
    EXPECT_EQ(s["mmp"], "STANDIN_PRIMARY");
    EXPECT_TRUE(s["attribution"]["is_init"]);
    EXPECT_EQ(s["attribution"]["advertising_id"], "adv-1");
    EXPECT_EQ(s["attribution"]["campaign_name"], "spring");
    EXPECT_TRUE(s["attribution"]["clicked_attribution_link"]);
    EXPECT_FALSE(s["attribution"]["is_first_session"]);
}

TEST_F(AnalyticsTest, ABackEndThatIsDownLosesTheSessionAndNothingElse) {
    // Nothing listens on this port, so the connection fails. The address is replaced before the
    // services exist, so no request can go to the usual back end first.
    Http::SetBackendOverride("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/v");
    config->activeLogs = QLLogCategories::Requests;
    AddReportingServices();
    Frames(10);
    analytics->OnGameStarted(1);
    LogCapture log;
    scene().Pause(true);
    // The request must have failed before the log is examined. Otherwise the absence of an error
    // would only mean that the failure had not happened yet.
    ASSERT_TRUE(test::PollUntil([] { return Http::InFlight() == 0; }));
    scene().Pause(false);
    // A few frames give the services time to handle the failed request, and to report it if they
    // were going to.
    Frames(5);
    EXPECT_EQ(requests->pendingCount(), 0u) << "the session post has no callback";
    EXPECT_FALSE(log.Contains("[ERROR]")) << "nobody waits for it, so nobody reports it";
    EXPECT_TRUE(analytics->HasSession());
}

TEST_F(AnalyticsTest, FramesAllocateNothingWhileASessionIsOpen) {
    AddReportingServices();
    // Whatever is allocated once has to happen before the counter exists: 20 frames take the game
    // past the ten load frames, and starting a play adds an entry to the session. The counter then
    // sees just the 60 steady frames.
    Frames(20);
    analytics->OnGameStarted(1);
    Frames(5);
    test::AllocationCounter allocations;
    Frames(60);
    EXPECT_EQ(allocations.count(), 0u);
}

} // namespace
} // namespace th
