#pragma once
// A small HTTP server on loopback for the network tests: each test gives it
// the answers, and it can hold every answer back until told to let go (a
// back end that has taken the request and is slow to answer).
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace th::test {

class LocalServer {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::string query; // the raw target after '?'
        std::string contentType;
        std::string body;
    };

    LocalServer() {
        server_.new_task_queue = [] { return new httplib::ThreadPool(40); };
        // One request a connection: a stop need not wait out kept-alive ones.
        server_.set_keep_alive_max_count(1);
        // Arrivals are counted before the body is read, and held there.
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            std::unique_lock lock(mutex_);
            ++arrived_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !hold_; });
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The whole request, once answered.
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            const std::size_t q = req.target.find('?');
            seen_.push_back({req.method, req.path, q == std::string::npos ? "" : req.target.substr(q + 1),
                             req.get_header_value("Content-Type"), req.body});
            changed_.notify_all();
        });
        // Handlers cannot be added while the server runs; one serves all
        // paths from the table of answers.
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Canned answer;
            {
                std::lock_guard lock(mutex_);
                const auto it = answers_.find(req.path);
                if (it == answers_.end()) {
                    res.status = 404;
                    return;
                }
                answer = it->second;
            }
            std::this_thread::sleep_for(answer.delay);
            res.status = answer.status;
            res.set_content(answer.body, answer.type);
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    ~LocalServer() { Stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Answers `body` with `status` at `path`, for GET and POST; may be
    // called while the server runs. A path with no answer gets 404.
    void Answer(const std::string& path, int status, const std::string& body,
                const std::string& type = "application/json") {
        std::lock_guard lock(mutex_);
        answers_[path] = {status, body, type};
    }
    // Answers at `path` after `delay`.
    void AnswerLate(const std::string& path, std::chrono::milliseconds delay, const std::string& body) {
        std::lock_guard lock(mutex_);
        answers_[path] = {200, body, "text/plain", delay};
    }

    void Start() {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        Release();
        if (server_.is_running()) server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Answers wait from now until Release.
    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }

    // Waits (up to ten seconds) until `n` requests have come in.
    bool WaitForRequests(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= n; });
    }
    // The requests answered so far, once `n` of them are (or ten seconds passed).
    std::vector<Seen> seen(std::size_t n = 0) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= n; });
        return seen_;
    }

private:
    struct Canned {
        int status = 200;
        std::string body;
        std::string type;
        std::chrono::milliseconds delay{0};
    };
    httplib::Server server_;
    std::map<std::string, Canned> answers_;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    std::size_t arrived_ = 0;
    std::vector<Seen> seen_;
};

// A port on loopback where nothing listens: bound, then closed again.
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Polls `done` (the frame loop's way) until it is true or `seconds` passed.
template <class F> bool PollUntil(F done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace th::test
