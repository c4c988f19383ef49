#pragma once
// The local back end (tools/backend, as `./dev backend` runs it) as a child
// process of a test, on a port of its choosing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "Harness.h"

extern char** environ;

namespace th::e2e {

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
    ~BackendProcess() { Stop(); }
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    // SIGTERM, then its wait status (0 once stopped already).
    int Stop() {
        if (pid_ <= 0) return 0;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }
    bool started() const { return pid_ > 0; }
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

} // namespace th::e2e
