#pragma once
// The publisher's back end for development and tests: the games API's paths
// under /v6/ on loopback, the posted analytics sessions kept in SQLite, and a
// sample cross-promotion advertisement.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace httplib {
class Server;
}

namespace th::backend {

// How the API's paths misbehave, to try the game against a failing back end.
// The listing paths (/sessions, /calls) always answer.
enum class Fault {
    None,
    Error500, // every call answers 500
    Garbage,  // every call answers 200 with a body that is no JSON
    Slow,     // every call answers after `slowMs`
};

bool ParseFault(std::string_view text, Fault& fault);

struct Options {
    std::string dbPath = ":memory:"; // a file keeps the sessions between runs
    Fault fault = Fault::None;
    int slowMs = 5000;
    bool logRequests = false; // one line per call on stderr
};

// A cross-promotion call the back end answered.
struct AdCall {
    std::string action; // request, display, click
    nlohmann::ordered_json query;
};

class Backend {
public:
    explicit Backend(Options options = {});
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Opens the database and binds 127.0.0.1:`port` (0: any free port).
    // False with the reason.
    bool Open(int port, std::string& error);
    int port() const { return port_; }
    // Serves on a thread of its own until Stop.
    void Start();
    void Stop();

    void SetFault(Fault fault, int slowMs = 5000);

    // The posted records, oldest first.
    std::vector<nlohmann::ordered_json> Sessions() const;
    std::vector<AdCall> AdCalls() const;

private:
    void Routes();
    bool Exec(const char* sql, std::string& error);
    void StoreSession(const std::string& body);
    void StoreAdCall(const std::string& action, const std::string& query);

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    sqlite3* db_ = nullptr;
    mutable std::mutex dbMutex_;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<int> slowMs_{5000};
    int port_ = -1;
    std::thread thread_;
};

// Reads a posted analytics record: a JSON object whose "session" is an
// object with a string "key". False with what was wrong.
bool ReadSessionRecord(std::string_view body, nlohmann::ordered_json& record, std::string& error);

} // namespace th::backend
