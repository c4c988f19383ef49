/*
 * Runs a small HTTP server on loopback that stores posted session records and advertisement calls
 * in SQLite and lists them back as JSON. Open must succeed first, because it prepares the
 * database, registers the handlers and binds the port; Start then serves on another thread until
 * Stop. A request meets the pre-routing handler first, where the cross-origin headers and the
 * fault switch sit, and then a route that checks its input, stores it and answers. Handlers run on
 * worker threads, so they share one SQLite connection under dbMutex_, and the fault settings are
 * atomics that may change while serving.
 */
#include "tools/backend/Backend.h"

#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace th::backend {
namespace {

using Json = nlohmann::ordered_json;

// Records deeper than this are refused before they are parsed.
constexpr int kMaxDepth = 64;
// 4 shifted left by 20 is 4194304 bytes, or 4 MiB; a larger body is refused before a route's
// handler sees it.
constexpr std::size_t kMaxBody = 4u << 20;

// Counts open brackets in one pass without parsing. Brackets inside strings do not count, and a
// backslash skips the next character so that an escaped quote does not end the string. Whether the
// brackets match is left to the parser, which rejects a surplus closer itself.
bool TooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == '[' || c == '{') && ++depth > kMaxDepth) {
            // 64 open levels pass; the 65th ends the scan at once.
            return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

void Answer(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
    Answer(res, status, Json{{"error", why}});
}

// The sample advertisement of the cross-promotion box.
Json SampleAd(int port) {
    return Json{{"game_key", "sample-harbour-7c1e"},
                {"game_id", 3},
                {"video_id", 5},
                {"device_id", 4},
                {"link", "https://play.google.com/store/apps/details?id=com.example.harbour"},
                {"video", "http://127.0.0.1:" + std::to_string(port) + "/videos/harbour.mp4"},
                {"name", "Harbour Days"}};
}

// A page of the web build served from another port of this machine calls
// the API cross-origin. Only loopback origins are let in: any other site the
// player has open must not be able to read or post through this back end.
bool LoopbackOrigin(std::string_view origin) {
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (!origin.starts_with(host)) continue;
        std::string_view rest = origin.substr(host.size());
        if (rest.empty()) return true;
        if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6) return false;
        for (char c : rest.substr(1))
            if (c < '0' || c > '9') return false;
        return true;
    }
    return false;
}

} // namespace

// Leaves `fault` untouched when the word is unknown; the match is exact and case-sensitive.
bool ParseFault(std::string_view text, Fault& fault) {
    if (text == "none")
        fault = Fault::None;
    else if (text == "500")
        fault = Fault::Error500;
    else if (text == "garbage")
        fault = Fault::Garbage;
    else if (text == "slow")
        fault = Fault::Slow;
    else
        return false;
    return true;
}

// Checks run from cheap to specific and stop at the first failure, with the reason in `error`.
// `record` is overwritten from the parse on, so it is only meaningful when the result is true.
bool ReadSessionRecord(std::string_view body, Json& record, std::string& error) {
    if (TooDeep(body)) {
        error = "the record nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    // The null callback and the false turn a syntax error into a discarded value instead of an
    // exception.
    record = Json::parse(body, nullptr, false);
    if (record.is_discarded()) {
        error = "the record is not JSON";
        return false;
    }
    if (!record.is_object()) {
        error = "the record is not a JSON object";
        return false;
    }
    const auto session = record.find("session");
    if (session == record.end() || !session->is_object()) {
        error = "the record has no \"session\" object";
        return false;
    }
    const auto key = session->find("key");
    // The type test must come before get_ref, which throws when the value is not a string. An
    // empty key is refused like a missing one.
    if (key == session->end() || !key->is_string() || key->get_ref<const std::string&>().empty()) {
        error = "the session has no \"key\" string";
        return false;
    }
    return true;
}

Backend::Backend(Options options) : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
    // The starting values move into atomics because SetFault may change them while workers read
    // them; options_ itself stays as given.
    fault_ = options_.fault;
    slowMs_ = options_.slowMs;
}

Backend::~Backend() {
    // The server thread must be finished before the database closes, or a handler still running
    // could use a closed connection.
    Stop();
    if (db_) sqlite3_close(db_);
}

bool Backend::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : "unknown SQLite error";
    // SQLite allocates the message, so it is copied into `error` first and then released with
    // SQLite's own function.
    sqlite3_free(message);
    return false;
}

bool Backend::Open(int port, std::string& error) {
    if (sqlite3_open_v2(options_.dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and is closed by
        // the destructor; it is null only when SQLite could not allocate it.
        error = "cannot open the database " + options_.dbPath + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    if (!Exec("CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "received_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, body TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS ad_calls (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "received_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, action TEXT NOT NULL, query TEXT NOT NULL);",
              error)) {
        error = "cannot prepare the database " + options_.dbPath + ": " + error;
        return false;
    }
    // Slow answers hold a worker each; keep enough for a game's worth of them.
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_->set_payload_max_length(kMaxBody);
    // A stop waits for the connections kept alive; keep that short.
    server_->set_keep_alive_timeout(1);
    // The handlers are registered before the port is known; they read port_ through `this` when
    // called, so the sample advertisement carries the bound port even when 0 was asked for.
    Routes();
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (port_ < 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port);
        return false;
    }
    return true;
}

void Backend::Start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the server runs would be lost, and the join would wait
    // for ever.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Backend::Stop() {
    // stop() makes listen_after_bind return, which lets the join finish. A second call finds no
    // joinable thread, so the destructor may follow an explicit Stop.
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

void Backend::SetFault(Fault fault, int slowMs) {
    // The delay is written before the fault, and the handler reads them in the opposite order, so
    // a request that sees the new Slow also sees its delay.
    slowMs_ = slowMs;
    fault_ = fault;
}

void Backend::StoreSession(const std::string& body) {
    // The lock covers the statement from prepare to finalize, since all handlers use the same
    // connection. Callers must not hold it already: the mutex is not recursive.
    std::lock_guard lock(dbMutex_);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO sessions (body) VALUES (?1)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

void Backend::StoreAdCall(const std::string& action, const std::string& query) {
    std::lock_guard lock(dbMutex_);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO ad_calls (action, query) VALUES (?1, ?2)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, action.data(), static_cast<int>(action.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, query.data(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

std::vector<Json> Backend::Sessions() const {
    std::vector<Json> out;
    std::lock_guard lock(dbMutex_);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT body FROM sessions ORDER BY id", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        Json record = Json::parse(text ? text : "null", nullptr, false);
        // An unreadable row becomes a JSON null rather than being dropped, so the list keeps one
        // entry per row.
        out.push_back(record.is_discarded() ? Json() : std::move(record));
    }
    sqlite3_finalize(st);
    return out;
}

std::vector<AdCall> Backend::AdCalls() const {
    std::vector<AdCall> out;
    std::lock_guard lock(dbMutex_);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT action, query FROM ad_calls ORDER BY id", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* action = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* query = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        Json q = Json::parse(query ? query : "{}", nullptr, false);
        // Here an unreadable query becomes an empty object, so that `query` stays an object for
        // the listing.
        out.push_back({action ? action : "", q.is_discarded() ? Json::object() : std::move(q)});
    }
    sqlite3_finalize(st);
    return out;
}

void Backend::Routes() {
    httplib::Server& s = *server_;
    // Every API call passes the fault switch first.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (options_.logRequests) std::fprintf(stderr, "backend: %s %s\n", req.method.c_str(), req.path.c_str());
        const std::string origin = req.get_header_value("Origin");
        if (!origin.empty() && LoopbackOrigin(origin)) {
            // The caller's own origin is echoed instead of a wildcard, so Vary tells caches that
            // the answer depends on it.
            res.set_header("Access-Control-Allow-Origin", origin);
            res.set_header("Vary", "Origin");
            // The browser's question before a JSON post, answered before
            // the fault switch: a failing back end fails on the call itself.
            if (req.method == "OPTIONS") {
                res.status = 204;
                res.set_header("Access-Control-Allow-Methods", "GET, POST");
                res.set_header("Access-Control-Allow-Headers", "Content-Type");
                res.set_header("Access-Control-Max-Age", "600");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        // Unhandled passes the request on to the routes, Handled ends it here. Paths outside /v6/
        // leave before the switch, which keeps the listings readable during a fault.
        if (!req.path.starts_with("/v6/")) return httplib::Server::HandlerResponse::Unhandled;
        switch (fault_.load()) {
        case Fault::None:
            break;
        case Fault::Error500:
            Refuse(res, 500, "the back end is failing on purpose");
            return httplib::Server::HandlerResponse::Handled;
        case Fault::Garbage:
            res.status = 200;
            res.set_content("<html>\x01\xfe{\"data\": [unterminated", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        case Fault::Slow:
            // The worker sleeps and then goes on to the real answer, so the call is late but still
            // takes effect. A Stop in the meantime waits for the sleep to end.
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs_.load()));
            break;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    s.Post("/v6/analytics/session", [this](const httplib::Request& req, httplib::Response& res) {
        Json record;
        std::string error;
        if (!ReadSessionRecord(req.body, record, error)) return Refuse(res, 400, error);
        // The parsed record is written out again, not the raw body: spacing is lost, but the
        // ordered JSON type keeps the keys in their posted order.
        StoreSession(record.dump());
        Answer(res, 200, Json{{"data", Json{{"stored", true}}}});
    });

    s.Get(R"(/v6/ads/(request|display|click))", [this](const httplib::Request& req, httplib::Response& res) {
        // The path pattern admits just three words, so `action` is one of them; /v6/ads/view, for
        // example, matches no route and ends as a 404.
        const std::string action = req.matches[1];
        const auto key = req.params.find("game_key");
        if (key == req.params.end() || key->second.empty()) return Refuse(res, 400, "no game_key");
        Json query = Json::object();
        // Values stay strings, so game_id=3 is stored as "3", and a name given twice keeps a
        // single value.
        for (const auto& [name, value] : req.params)
            query[name] = value;
        StoreAdCall(action, query.dump());
        if (action == "request")
            Answer(res, 200, Json{{"data", SampleAd(port_)}});
        else
            Answer(res, 200, Json{{"data", Json{{"recorded", action}}}});
    });

    s.Get("/sessions", [this](const httplib::Request&, httplib::Response& res) {
        // Starting from an explicit array makes an empty table answer [] instead of null.
        Json list = Json::array();
        for (Json& record : Sessions())
            list.push_back(std::move(record));
        Answer(res, 200, list);
    });

    s.Get("/calls", [this](const httplib::Request&, httplib::Response& res) {
        Json list = Json::array();
        for (AdCall& call : AdCalls())
            list.push_back(Json{{"action", call.action}, {"query", std::move(call.query)}});
        Answer(res, 200, list);
    });

    // Anything else, under the API or not.
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // The library also calls this handler for other error statuses; the test for 404 keeps the
        // bodies that Refuse wrote for a 400 or 500.
        if (res.status == 404) Refuse(res, 404, "no call " + req.method + " " + req.path);
    });
}

} // namespace th::backend
