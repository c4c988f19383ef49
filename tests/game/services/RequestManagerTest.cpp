/*
 * Exercises RequestManager over real HTTP to the fixture's local server: the URLs it builds, the
 * delivery of answers and what it writes to the log. Requests finish on the network side at any
 * time, but callbacks run only inside a frame and at most one in each. Tests therefore separate
 * the two waits: PollUntil lets the network finish without running a frame, while FramesUntil runs
 * frames until a callback has been heard. Callbacks capture local variables by reference, so a
 * test waits for them before it returns.
 */
#include <gtest/gtest.h>

#include "support/CountingAllocator.h"
#include "tests/game/services/RequestFixture.h"

namespace th {
namespace {

using Answer = std::optional<std::string>;

class RequestManagerTest : public test::ReportingServices {
protected:
    void SetUp() override {
        ReportingServices::SetUp();
        // One path that succeeds and one that fails serve most tests; a server error must look
        // like no answer to the callback.
        server.Answer("/v6/ping", 200, "pong");
        server.Answer("/v6/fail", 500, R"({"error":"down"})");
    }
    // Every request sent has finished on the network side.
    static bool AllFinished() { return Http::InFlight() == 0; }
};

TEST_F(RequestManagerTest, TheQueryNamesTheGameAndTheDeviceInItsOrder) {
    AddReportingServices();
    // The version comes from the running system, so the expected URL is built from it rather than
    // written out.
    const std::string v = SystemInfo::Facts().appVersion;
    // Each pair brings its own leading "&", hence the "?&" at the front. The advertising id is
    // empty here and its name is still sent. The extra text is appended as given, so encoding it
    // is the caller's job.
    EXPECT_EQ(requests->GetUrl("ads", "&x=1"),
              server.Url("/v6/ads?&game_key=abc&game_version=" + v +
                         "&game_ab_testing=1-control&device_platform=2&device_key=D&device_advertising_id=&x=1"));
    EXPECT_EQ(requests->GetUrlEmpty("analytics/session"), server.Url("/v6/analytics/session"));

    // Without --backend the configuration's production address serves.
    Http::SetBackendOverride("");
    // Like the override, this address ends in "v" and receives the version digit 6 and then the
    // path.
    config->UrlProd = "https://api.varnic.example/v";
    EXPECT_EQ(RequestManager::GetUrlEmptyStatic("ads/click", true), "https://api.varnic.example/v6/ads/click");
    config->UrlProd = "";
    // With neither an override nor a configured address, the built-in constant is used.
    EXPECT_EQ(requests->GetUrlEmpty("x"), std::string(RequestManager::URL_PROD) + "6/x");
}

TEST_F(RequestManagerTest, QueryValuesCannotAddParameters) {
    // These values hold characters with a meaning in a URL: "&" and "=" would start another
    // parameter, and "#" would cut the query off.
    config->gameQlId = "a b&game_key=evil";
    DeviceIdentity::SetOverride("d#1");
    AddReportingServices();
    QLManager::instance->dataManager()->SetAdvertisingId("id/with?odd=chars");
    // QueryPair encodes its value, which makes the result fit to pass as the extra text that
    // GetUrl appends unchanged.
    const std::string url = requests->GetUrl("ads", RequestManager::QueryPair("ads_game_key", "k&x=1"));
    const std::string query = url.substr(url.find('?'));
    // Forty characters reach just past the encoded value, up to the "&game_" of the next
    // parameter. This shows that the value ends where it should.
    EXPECT_EQ(query.substr(0, 40), "?&game_key=a%20b%26game_key%3Devil&game_");
    EXPECT_NE(query.find("&device_key=d%231&"), std::string::npos) << query;
    EXPECT_NE(query.find("&device_advertising_id=id%2Fwith%3Fodd%3Dchars&"), std::string::npos) << query;
    EXPECT_TRUE(query.ends_with("&ads_game_key=k%26x%3D1")) << query;

    // What reaches the server reads back as the values given.
    int answered = 0;
    requests->SendGet(url, [&](const Answer&) { ++answered; });
    ASSERT_TRUE(FramesUntil([&] { return answered == 1; }));
    const auto seen = server.seen(1);
    ASSERT_EQ(seen.size(), 1u);
    httplib::Params params;
    // Decoding with the HTTP library's own parser checks the result independently of the code that
    // encoded it.
    httplib::detail::parse_query_text(seen[0].query, params);
    // One game_key means that the second one hidden in the value stayed text.
    EXPECT_EQ(params.count("game_key"), 1u);
    EXPECT_EQ(params.find("game_key")->second, "a b&game_key=evil");
    EXPECT_EQ(params.find("device_key")->second, "d#1");
    EXPECT_EQ(params.find("ads_game_key")->second, "k&x=1");
}

TEST_F(RequestManagerTest, OneCompletionIsDeliveredPerFrameInSendingOrder) {
    AddReportingServices();
    std::vector<std::string> got;
    // The number in front of each answer is its place in the expected order of delivery.
    requests->SendGet(server.Url("/v6/ping?n=1"), [&](const Answer& a) { got.push_back("1:" + a.value_or("none")); });
    requests->SendPost(server.Url("/v6/ping"), "{}", [&](const Answer& a) {
        got.push_back("2:" + a.value_or("none"));
        // A callback may send again.
        requests->SendGet(server.Url("/v6/fail"), [&](const Answer& b) { got.push_back("4:" + b.value_or("none")); });
    });
    requests->SendGet(server.Url("/v6/ping?untracked")); // no callback: never held
    requests->SendGet(server.Url("/v6/ping?n=3"), [&](const Answer& a) { got.push_back("3:" + a.value_or("none")); });
    // Three and not four, because a request without a callback is not tracked.
    EXPECT_EQ(requests->pendingCount(), 3u);
    // Waits without running a frame, so nothing is delivered yet and the order seen below comes
    // from the queue, not from the network.
    ASSERT_TRUE(test::PollUntil(AllFinished));

    // All three are done before the first frame; they come one a frame.
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"1:pong"}));
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"1:pong", "2:pong"}));
    // The request sent by the callback is finished here as well, and still the third answer comes
    // first. The fourth then reads none because its path answers 500.
    ASSERT_TRUE(test::PollUntil(AllFinished));
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"1:pong", "2:pong", "3:pong"}));
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"1:pong", "2:pong", "3:pong", "4:none"}));
    Frames(3);
    // The extra frames would show an answer delivered twice.
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(requests->pendingCount(), 0u);
}

// A back end that is down, refusing, failing, slow or talking nonsense: the
// callback hears none (or the text, for nonsense with a good status), the
// error line follows the request log switch, and the frames go on.
TEST_F(RequestManagerTest, FailuresReachTheCallbackAsNoneAndTheLogAsOneLine) {
    server.Answer("/v6/garbage", 200, "\x01<html>{{{", "text/html");
    server.AnswerLate("/v6/slow", std::chrono::milliseconds(1500), "late");
    config->activeLogs = QLLogCategories::Requests;
    AddReportingServices();
    // Well under the 1500 milliseconds of the slow path, so that case has to end in a timeout.
    requests->httpOptions.totalTimeout = std::chrono::milliseconds(300);
    // Nothing listens on this port, so the connection is refused instead of running into the
    // timeout.
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/v6/ping";
    struct Case {
        std::string url;
        Answer answer;
        std::string errorLine; // "" when none is written
    };
    const Case cases[] = {
        {server.Url("/v6/fail"), std::nullopt,
         "[Varnic - Request][HttpRequest][ERROR] " + server.Url("/v6/fail") + " HTTP status 500"},
        {refused, std::nullopt, "[Varnic - Request][HttpRequest][ERROR] " + refused + " Couldn't connect to server"},
        {server.Url("/v6/slow"), std::nullopt,
         "[Varnic - Request][HttpRequest][ERROR] " + server.Url("/v6/slow") + " Timeout was reached"},
        {server.Url("/v6/garbage"), "\x01<html>{{{", ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        int calls = 0;
        // Starts with a text that no case expects, so an untouched value cannot pass for none.
        Answer got = "unset";
        requests->SendGet(c.url, [&](const Answer& a) {
            ++calls;
            got = a;
        });
        ASSERT_TRUE(FramesUntil([&] { return calls > 0; })) << c.url;
        // A second call for the same request would turn up in these frames.
        Frames(3);
        EXPECT_EQ(calls, 1) << c.url;
        EXPECT_EQ(got, c.answer) << c.url;
        std::vector<std::string> errors;
        // The request itself is logged too under this category, so only the error lines are
        // collected and counted.
        for (const auto& e : log.Entries())
            if (e.text.find("[ERROR]") != std::string::npos) errors.push_back(e.text);
        if (c.errorLine.empty()) {
            EXPECT_TRUE(errors.empty()) << c.url;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.url;
            // Only the beginning is compared, which leaves room for further text after the reason.
            EXPECT_TRUE(errors[0].starts_with(c.errorLine)) << errors[0];
        }
    }
}

TEST_F(RequestManagerTest, RequestLogsAreWrittenOnlyWhenTheirCategoryIsTheWholeSetting) {
    // Requests has the value 2. Both 3 and 6 contain that bit and still write nothing, so the
    // setting is compared as a whole and not tested as a mask.
    const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, false}, {6, false}};
    AddReportingServices();
    for (const auto& [logs, written] : cases) {
        config->activeLogs = static_cast<QLLogCategories>(logs);
        LogCapture log;
        int calls = 0;
        requests->SendGet(server.Url("/v6/fail"), [&](const Answer&) { ++calls; });
        // Sent without a callback, so the wait below covers only the GET. The error line can come
        // only from the GET, because this path answers 200.
        requests->SendPost(server.Url("/v6/ping"), "{\"a\":1}");
        ASSERT_TRUE(FramesUntil([&] { return calls == 1; }));
        EXPECT_EQ(log.Contains("[Varnic - Request][GET] " + server.Url("/v6/fail")), written) << logs;
        EXPECT_EQ(log.Contains("[Varnic - Request][POST] " + server.Url("/v6/ping") + " = {\"a\":1}"), written) << logs;
        EXPECT_EQ(log.Contains("[Varnic - Request][HttpRequest][ERROR]"), written) << logs;
    }
}

TEST_F(RequestManagerTest, TheLogNeverShowsTheDeviceOrAdvertisingIdentifier) {
    const std::string device = "5f0c2a9e7b1d4c3a8e6f0a1b2c3d4e5f";
    const std::string advertising = "38400000-8cf0-11bd-b23e-10b96e40000d";
    DeviceIdentity::SetOverride(device);
    config->activeLogs = QLLogCategories::Requests;
    AddReportingServices();
    // Has to come before the frame below, in which the analytics record takes over the identifier.
    QLManager::instance->dataManager()->SetAdvertisingId(advertising);
    Frame(); // the analytics record is filled at the start
    // Opened after the setup, so the entries belong to the two requests below.
    LogCapture log;
    int calls = 0;
    requests->SendGet(requests->GetUrl("fail"), [&](const Answer&) { ++calls; });
    requests->SendPost(requests->GetUrlEmpty("ping"), analytics->GetAppJson());
    ASSERT_TRUE(FramesUntil([&] { return calls == 1; }));

    // The GET line, the POST line and the error line of the failed GET, which repeats the URL and
    // so needs masking too.
    ASSERT_GE(log.Entries().size(), 3u);
    for (const auto& e : log.Entries()) {
        EXPECT_EQ(e.text.find(device), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find(advertising), std::string::npos) << e.text;
    }
    // Masking keeps the last four characters: the device id ending in 4e5f is shown as ****4e5f,
    // in the URL and in the JSON body alike.
    EXPECT_TRUE(log.Contains("&device_key=****4e5f&device_advertising_id=****000d"));
    EXPECT_TRUE(log.Contains("\"device_key\":\"****4e5f\""));
    EXPECT_TRUE(log.Contains("\"device_advertising_id\":\"****000d\""));
    // The server still gets them whole.
    const auto seen = server.seen(2);
    // The two requests may arrive in either order. Joining query and body covers both, since the
    // GET carries the identifier in its query and the POST in its body.
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& s : seen)
        EXPECT_NE((s.query + s.body).find(advertising), std::string::npos) << s.path;
}

TEST_F(RequestManagerTest, TheAdvertisingIdentifierIsStoredOnceThePlatformGivesOne) {
    struct Case {
        const char* answer;
        const char* stored;
        const char* expected;
    };
    // The cases are an answer with nothing stored, no answer with a stored id, and an answer that
    // replaces an older id. An empty answer must not erase what is stored.
    const Case cases[] = {{"ad-id-1", "", "ad-id-1"}, {"", "kept-id", "kept-id"}, {"new-id", "old-id", "new-id"}};
    for (const Case& c : cases) {
        SystemInfo::SetAdvertisingIdForTests(c.answer);
        // The store outlives the scene, so the id from the previous pass is cleared first.
        Prefs::DeleteAll();
        AddReportingServices();
        // Written before any frame has run, so the platform's answer comes later and meets this
        // value.
        QLManager::instance->dataManager()->SetAdvertisingId(c.stored);
        EXPECT_EQ(requests->GetAdvertisingId(), c.stored) << "until the platform answers";
        Frames(2);
        EXPECT_EQ(requests->GetAdvertisingId(), c.expected) << c.answer;
        EXPECT_NE(requests->GetUrl("x").find(std::string("&device_advertising_id=") + c.expected), std::string::npos);
        DestroyScene();
    }
}

TEST_F(RequestManagerTest, FramesWithRequestsInFlightAllocateNothing) {
    AddReportingServices();
    // The server keeps its answers back, which holds all the requests in flight while the frames
    // are measured.
    server.Hold();
    int answered = 0;
    for (int i = 0; i < 20; ++i)
        requests->SendGet(server.Url("/v6/ping"), [&](const Answer&) { ++answered; });
    ASSERT_TRUE(server.WaitForRequests(20));
    // These frames let one-time allocations happen before counting starts.
    Frames(5);
    {
        // The block limits the counter to the measured frames, so sending and answering are not
        // counted.
        test::AllocationCounter allocations;
        Frames(60);
        EXPECT_EQ(allocations.count(), 0u) << "polling 20 requests while none completes";
    }
    EXPECT_EQ(answered, 0);
    server.Release();
    // One completion a frame means at least twenty frames. Waiting for all of them also keeps the
    // callbacks from outliving the counter they refer to.
    ASSERT_TRUE(FramesUntil([&] { return answered == 20; }));
}

} // namespace
} // namespace th
