// The game against the local publisher back end (tools/backend), on loopback.
#include <sys/wait.h>

#include <httplib.h>

#include "BackendProcess.h"
#include "Harness.h"
#include "engine/net/LocalServer.h"
#include "support/Guid.h"
#include "tools/backend/Backend.h"

namespace th::e2e {
namespace {

// Runs the game binary against a local back end and checks the session records that arrive there,
// how the game copes when the back end fails, and which web origins the back end admits. The
// fixture keeps a back end inside the test process, so a test can set its faults and read its
// stored sessions directly while the game runs as a separate program. RunMain ties the two
// together by passing the base address on the command line. One test uses the back end program as
// a process of its own instead, and the cross-origin test sends its requests without the game.
class BackendTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        std::string error;
        // Port 0 lets the system pick a free port, so the real number is known only after Open and
        // has to be read back through port(). A failure here also keeps the test body from
        // running.
        ASSERT_TRUE(backend.Open(0, error)) << error;
        backend.Start();
    }
    void TearDown() override {
        backend.Stop();
        E2eTest::TearDown();
    }

    // The address must end in /v, without a slash after it: the game refuses other endings on its
    // command line, as ABadBackendAddressIsACommandLineError shows.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(backend.port()) + "/v"; }

    RunResult RunMain(const std::string& script, const std::string& base) {
        // The script is overwritten on each call, but the data folder stays, so a second call
        // within one test is a relaunch that finds what the first one saved.
        WriteFile(scriptPath(), script);
        RunSpec launch;
        launch.args = {
            "--headless", "--data-dir", dataDir(),   "--scene", std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json",
            "--script",   scriptPath(), "--backend", base};
        return RunBinary(launch);
    }

    static bool IsGuid(const std::string& key) { return test::IsGuid(key); }

    backend::Backend backend;
};

// Launch, play, win, play again, pause; then resume and pause again.
const char* kTwoPlaysTwoPauses = "frames 12\n"
                                 "click MenuHome/bPlay\n"
                                 "frames 30\n"
                                 "call Game Game.Win\n"
                                 "frames 5\n"
                                 "click MenuWin/Panel/bNext\n"
                                 "frames 5\n"
                                 "click MenuHome/bPlay\n"
                                 "frames 30\n"
                                 "pause\n"
                                 "resume\n"
                                 "frames 20\n"
                                 "pause\n"
                                 "quit\n";

// Each member of a session record and its JSON type.
void ExpectSessionShape(const Json& record) {
    // The parser gives number_unsigned to whole numbers from zero up, so a negative or fractional
    // value fails the type check below. The list stands in the order in which the members must
    // appear in the record.
    const std::pair<const char*, Json::value_t> app[] = {{"device_key", Json::value_t::string},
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
    // The equal size does two jobs: it rules out extra members, and it keeps the iterator, which
    // advances in step with the list, from running past the end of the record.
    ASSERT_EQ(record.size(), std::size(app)) << record.dump();
    auto it = record.begin();
    for (const auto& [name, type] : app) {
        EXPECT_EQ(it.key(), name);
        EXPECT_EQ(it->type(), type) << name;
        ++it;
    }
    const Json& s = record["session"];
    // is_number_integer accepts signed and unsigned numbers alike but not floating point, so an
    // fps of 60.0 would fail where 60 passes.
    for (const char* n : {"nb_start", "nb_win", "nb_lose", "playtime", "time_load", "time_no_ads", "time_ads", "fps",
                          "fps_no_ads", "fps_ads"})
        EXPECT_TRUE(s[n].is_number_integer()) << n;
    for (const char* n :
         {"key", "app_tracking_status", "push_notif_status", "bundleID", "mmp", "mediation", "installerName"})
        EXPECT_TRUE(s[n].is_string()) << n;
    EXPECT_TRUE(s["is_first"].is_boolean());
    EXPECT_TRUE(s["attribution"].is_object());
    EXPECT_TRUE(s["events"].is_object());
    EXPECT_TRUE(s["games"].is_array());
    for (const char* n : {"ads_interstitial", "ads_rewarded", "ads_banner"})
        EXPECT_TRUE(s[n].is_array()) << n;
}

TEST_F(BackendTest, EachPauseLeavesOneSessionWithThePlaysOfItsTime) {
    const RunResult r = RunMain(kTwoPlaysTwoPauses, Base());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> sessions = backend.Sessions();
    // One session for each pause: the quit that follows the second pause must not post a third.
    ASSERT_EQ(sessions.size(), 2u) << r.err;

    // The two posts travel apart, so the back end may hold them in either order.
    const bool inOrder = !sessions[0]["session"]["games"].empty();
    // Only the earlier session holds plays, so its games list tells the two apart. If sessions[0]
    // has games it is the first; if its list is empty, the posts arrived the other way round and
    // the indices are swapped.
    const Json& first = sessions[inOrder ? 0 : 1];
    const Json& second = sessions[inOrder ? 1 : 0];
    ExpectSessionShape(first);
    ExpectSessionShape(second);

    EXPECT_EQ(first["sdk_version"], "1.26.1");
    EXPECT_EQ(first["game_key"], "timberholm-3f9c27d1");
    EXPECT_EQ(first["device_platform"], 2);
    const Json& s = first["session"];
    EXPECT_TRUE(IsGuid(s["key"])) << s["key"];
    EXPECT_EQ(s["nb_win"], 1);
    EXPECT_EQ(s["nb_lose"], 0);
    EXPECT_EQ(s["nb_start"], 1) << "the second play is still on at the pause";
    EXPECT_EQ(s["is_first"], true);
    ASSERT_EQ(s["games"].size(), 2u);
    EXPECT_EQ(s["games"][0]["status"], "WIN");
    EXPECT_EQ(s["games"][0]["level"], 1);
    EXPECT_EQ(s["games"][1]["status"], "START");
    EXPECT_EQ(s["games"][1]["level"], 2) << "the level the win raised";
    EXPECT_GT(s["games"][1]["playtime"].get<int>(), 0) << "filled in at the pause";
    // The session's total has to exceed the second play's time alone, because the first play fell
    // in the same session.
    EXPECT_GT(s["playtime"].get<int>(), s["games"][1]["playtime"].get<int>());
    EXPECT_EQ(s["fps_no_ads"], 60) << "the runner's frames last 1/60 s";

    const Json& t = second["session"];
    EXPECT_TRUE(IsGuid(t["key"]));
    EXPECT_NE(t["key"], s["key"]);
    // The second play is still running when the game resumes, yet it belongs to the session in
    // which it began and is not counted again here.
    EXPECT_EQ(t["nb_start"], 0);
    EXPECT_EQ(t["nb_win"], 0);
    EXPECT_TRUE(t["games"].empty());

    // GET /sessions lists the same records, oldest first.
    httplib::Client client("127.0.0.1", backend.port());
    const auto listed = client.Get("/sessions");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200);
    const Json list = Json::parse(listed->body);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["session"]["key"], sessions[0]["session"]["key"]);
    EXPECT_EQ(list[1]["session"]["key"], sessions[1]["session"]["key"]);

    // The next launch is no first launch, and its session key is new again.
    const RunResult again = RunMain("frames 5\npause\nquit\n", Base());
    // This launch uses the same data folder, which is why it is no longer the first and keeps its
    // test sample. It runs after the two earlier records are stored, so its own is at index 2.
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::vector<Json> all = backend.Sessions();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]["session"]["is_first"], false);
    EXPECT_NE(all[2]["session"]["key"], s["key"]);
    EXPECT_NE(all[2]["session"]["key"], t["key"]);
    EXPECT_EQ(all[2]["game_ab_testing"], first["game_ab_testing"]) << "the sample is kept";
}

TEST_F(BackendTest, AQuitPostsTheOpenSession) {
    const RunResult r = RunMain("frames 12\nclick MenuHome/bPlay\nframes 10\ncall Game Game.Lose\nquit\n", Base());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> sessions = backend.Sessions();
    // The script has no pause, so this single record can only come from the quit.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["session"]["nb_lose"], 1);
    ASSERT_EQ(sessions[0]["session"]["games"].size(), 1u);
    EXPECT_EQ(sessions[0]["session"]["games"][0]["status"], "LOSE");
}

// A back end that is down or misbehaves: the game plays through the same
// script and ends as usual.
TEST_F(BackendTest, TheGamePlaysOnWhateverTheBackEndDoes) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/v";
    struct Case {
        const char* what;
        backend::Fault fault;
        bool down;
    };
    // Slow answers come after the game has quit (it gives its posts a
    // moment, then goes).
    const Case cases[] = {{"down", backend::Fault::None, true},
                          {"500", backend::Fault::Error500, false},
                          {"garbage", backend::Fault::Garbage, false},
                          {"slow", backend::Fault::Slow, false}};
    for (const Case& c : cases) {
        backend.SetFault(c.fault, 4000);
        // Each case starts from an empty data folder, so that the script meets the same first
        // launch each time and not the progress saved by the case before.
        std::filesystem::remove_all(dataDir());
        const RunResult r = RunMain(kTwoPlaysTwoPauses, c.down ? refused : Base());
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("[ERROR]"), std::string::npos) << c.what;
        EXPECT_TRUE(backend.Sessions().empty()) << c.what << ": nothing stored so far";
    }
    backend.SetFault(backend::Fault::None);
}

TEST_F(BackendTest, ABadBackendAddressIsACommandLineError) {
    // Each address breaks the rule in its own way: the first has no /v at the end, the second has
    // the wrong scheme, and the third has no scheme.
    for (const char* bad : {"http://127.0.0.1:8642/", "ftp://x/v", "127.0.0.1:8642/v"}) {
        const RunResult r = RunMain("quit\n", bad);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--backend: expected an http or https base address ending in /v"), std::string::npos)
            << r.err;
    }
}

// The back end that `./dev backend` runs, as its own process on a port it
// reports, with the game pointed at it.
TEST_F(BackendTest, TheBackendProgramServesTheGameAndListsWhatItStored) {
    // This local variable hides the fixture's member of the same name, so every backend call in
    // this test goes to the child process. The fixture's Base() would still name the back end
    // inside the test process, which is why the address is taken from the banner instead.
    BackendProcess backend;
    ASSERT_TRUE(backend.started());
    const std::string& banner = backend.banner();
    // The banner names the address to pass as --backend.
    const std::string prefix = "--backend http://127.0.0.1:";
    const std::size_t at = banner.find(prefix);
    ASSERT_NE(at, std::string::npos) << banner;
    std::size_t end = at + prefix.size();
    while (end < banner.size() && banner[end] >= '0' && banner[end] <= '9')
        ++end;
    ASSERT_GT(end, at + prefix.size()) << banner;
    ASSERT_EQ(banner.compare(end, 2, "/v"), 0) << banner;
    const std::string base = banner.substr(at + 10, end + 2 - (at + 10));

    const RunResult r = RunMain("frames 12\nclick MenuHome/bPlay\nframes 10\ncall Game Game.Win\npause\nquit\n", base);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string port = base.substr(17, base.size() - 19);
    httplib::Client client("127.0.0.1", std::stoi(port));
    const auto listed = client.Get("/sessions");
    // The list has to be fetched before this, while the process still answers. Stopping ahead of
    // the assertions captures the wait status in any case, and the destructor's own Stop then
    // finds nothing left to do.
    const int status = backend.Stop();
    ASSERT_TRUE(listed);
    const Json list = Json::parse(listed->body);
    ASSERT_EQ(list.size(), 1u) << listed->body;
    EXPECT_EQ(list[0]["session"]["nb_win"], 1);
    // WIFEXITED is true only if the process ended by exiting; one killed outright by the signal
    // would fail here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a SIGTERM ends it cleanly";
}

// The web build's page, served from another port of this machine, calls the
// API cross-origin: the browser asks first (OPTIONS) and then reads the
// answer only if it names the page's origin. Loopback pages get in; any other
// site the player has open does not.
TEST_F(BackendTest, PagesOnThisMachineMayCallItCrossOriginAndNoOtherSite) {
    httplib::Client client("127.0.0.1", backend.port());
    // The refused entries sit close to the allowed ones: a host that merely begins with the
    // loopback address, a port with a letter in it, and a port of seven digits. A check by prefix
    // alone would let them in. Browsers send "null" for pages without a proper origin, such as
    // sandboxed ones.
    const std::pair<const char*, bool> origins[] = {{"http://127.0.0.1:8000", true},
                                                    {"http://localhost:5173", true},
                                                    {"http://[::1]:8000", true},
                                                    {"http://127.0.0.1", true},
                                                    {"https://example.com", false},
                                                    {"http://127.0.0.1.example.com", false},
                                                    {"http://localhost:80x", false},
                                                    {"http://127.0.0.1:1234567", false},
                                                    {"null", false}};
    for (const auto& [origin, allowed] : origins) {
        SCOPED_TRACE(origin);
        const httplib::Headers asked = {{"Origin", origin},
                                        {"Access-Control-Request-Method", "POST"},
                                        {"Access-Control-Request-Headers", "content-type"}};
        const auto pre = client.Options("/v6/analytics/session", asked);
        ASSERT_TRUE(pre);
        const auto post = client.Post("/v6/analytics/session", {{"Origin", origin}},
                                      R"({"session": {"key": "k"}})", "application/json");
        ASSERT_TRUE(post);
        // The back end does not block the call; withholding the header makes the browser keep the
        // answer from the page.
        EXPECT_EQ(post->status, 200) << "the call itself is served either way";
        if (allowed) {
            EXPECT_EQ(pre->status, 204);
            // The answer repeats the caller's exact origin, port included, and not a wildcard.
            EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), origin);
            EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
            EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
            EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), origin);
        } else {
            EXPECT_FALSE(pre->has_header("Access-Control-Allow-Origin"));
            EXPECT_FALSE(post->has_header("Access-Control-Allow-Origin"));
        }
    }
    // A failing back end fails on the call, after the browser's question.
    backend.SetFault(backend::Fault::Error500);
    // The preflight must succeed even now, or the browser would never send the POST. The error
    // answer must name the origin too, since otherwise the page would see only a blocked request
    // and not the status 500.
    const auto pre = client.Options("/v6/analytics/session", {{"Origin", "http://127.0.0.1:8000"}});
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 204);
    const auto post = client.Post("/v6/analytics/session", {{"Origin", "http://127.0.0.1:8000"}}, "{}",
                                  "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 500);
    EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8000");
}

} // namespace
} // namespace th::e2e
