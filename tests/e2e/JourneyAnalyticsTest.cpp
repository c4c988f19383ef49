// A player's sessions as the publisher's back end receives them: the local
// back end (tools/backend, as `./dev backend` runs it) on a free port, a
// play through touches with a pause and a quit, then another launch; what
// `GET /sessions` lists is one record per session, with its play and its
// times in game milliseconds.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <httplib.h>

#include "Journey.h"

extern char** environ;

namespace th::e2e {
namespace {

// The back end program on a port of its choosing, stopped with SIGTERM.
class BackendProcess {
public:
    BackendProcess() {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {TH_BACKEND_BINARY, "--port", "0", "--quiet"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, TH_BACKEND_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // Its first line names the port: "... listening on http://127.0.0.1:PORT ...".
        std::string banner;
        char ch = 0;
        while (::read(out[0], &ch, 1) == 1 && ch != '\n')
            banner += ch;
        ::close(out[0]);
        const std::string prefix = "http://127.0.0.1:";
        const std::size_t at = banner.find(prefix);
        if (at != std::string::npos) port_ = std::atoi(banner.c_str() + at + prefix.size());
        banner_ = banner;
    }
    ~BackendProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    int port() const { return port_; }
    const std::string& banner() const { return banner_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v"; }

    // The stored sessions, once there are at least `count` (posts travel on
    // their own), or what there is when a minute has passed.
    Json Sessions(std::size_t count) const {
        httplib::Client client("127.0.0.1", port_);
        Json list = Json::array();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto r = client.Get("/sessions"); r && r->status == 200) {
                list = Json::parse(r->body, nullptr, false);
                if (list.is_array() && list.size() >= count) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return list;
    }

private:
    pid_t pid_ = 0;
    int port_ = 0;
    std::string banner_;
};

class JourneyAnalytics : public Journey {};

// Game milliseconds of n runner frames at 60 a second.
int Ms(int frames) {
    return frames * 1000 / 60;
}

TEST_F(JourneyAnalytics, EachPauseAndTheQuitPostTheirSessionWithThePlayAndItsTimes) {
    BackendProcess backend;
    ASSERT_GT(backend.port(), 0) << backend.banner();
    Seed({}, {{"LEVEL1", 3}});

    // Frames, segment by segment: the home screen, the tap on play (its
    // click lands on the second frame), a walk, builder mode and back.
    constexpr int kHome = 10, kTap = 2, kWalk = 62, kBuild = 2 + 120 + 2 + 60;
    constexpr int kPause = kHome + kTap + kWalk + kBuild;
    constexpr int kAfter = 32 + 60;
    const RunResult first = Play(std::string("frames 10\n"
                                             "click MenuHome/bPlay\n"
                                             "drag 600 900 900 900 1\n"
                                             "key space\nwait 2\nkey space\nwait 1\n"
                                             "pause\nprefs\nresume\n"
                                             "drag 600 900 600 600 0.5\nwait 1\n"
                                             "quit\n"),
                                 {"--backend", backend.Base()});
    const std::vector<Json> l = Records(first);
    ASSERT_EQ(l.size(), 1u);
    const Json posted = backend.Sessions(2);
    ASSERT_EQ(posted.size(), 2u) << posted.dump().substr(0, 2000);
    // The two posts travel apart: tell them by their content.
    const bool inOrder = !posted[0]["session"]["games"].empty();
    const Json& paused = posted[inOrder ? 0 : 1];
    const Json& quit = posted[inOrder ? 1 : 0];

    // The paused session: the first launch's, with the play started at the
    // saved level and still on, its times those of the game's clock.
    const Json& s = paused["session"];
    EXPECT_EQ(s["is_first"], true);
    EXPECT_EQ(s["nb_start"], 1);
    ASSERT_EQ(s["games"].size(), 1u);
    EXPECT_EQ(s["games"][0]["status"], "START");
    EXPECT_EQ(s["games"][0]["level"], 3) << "the saved level";
    EXPECT_NEAR(s["games"][0]["playtime"].get<int>(), Ms(kPause - kHome - kTap), Ms(2));
    EXPECT_NEAR(s["playtime"].get<int>(), Ms(kPause), Ms(2));
    EXPECT_EQ(paused["game_ab_testing"], l[0]["QL_PLAYER_SAMPLE"]) << "the player's stored sample";

    // The session the resume opened, posted at the quit: its own key, the
    // play already reported, its own time.
    const Json& t = quit["session"];
    EXPECT_NE(t["key"], s["key"]);
    EXPECT_EQ(t["is_first"], true);
    EXPECT_EQ(t["nb_start"], 0);
    EXPECT_TRUE(t["games"].empty());
    EXPECT_NEAR(t["playtime"].get<int>(), Ms(kAfter), Ms(2));
    EXPECT_EQ(quit["device_key"], paused["device_key"]);

    // Another launch: no first launch any more, the same device and sample.
    ASSERT_EQ(Records(Play("frames 30\nquit\n", {"--backend", backend.Base()})).size(), 0u);
    const Json all = backend.Sessions(3);
    ASSERT_EQ(all.size(), 3u);
    const Json& next = all[2];
    EXPECT_EQ(next["session"]["is_first"], false);
    EXPECT_NE(next["session"]["key"], s["key"]);
    EXPECT_NE(next["session"]["key"], t["key"]);
    EXPECT_EQ(next["device_key"], paused["device_key"]);
    EXPECT_EQ(next["game_ab_testing"], paused["game_ab_testing"]);
    EXPECT_NEAR(next["session"]["playtime"].get<int>(), Ms(30), Ms(2));
}

} // namespace
} // namespace th::e2e
