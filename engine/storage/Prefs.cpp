#include "engine/storage/Prefs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"

namespace th {
namespace {

namespace fs = std::filesystem;

enum class Stmt { Get, Put, Has, Delete, DeleteAll, All, Count };

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmts[static_cast<int>(Stmt::Count)] = {};
    std::string file; // empty: in memory
    int transactionDepth = 0;
};

Store g_store;

void Finalize() {
    for (auto& s : g_store.stmts) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    if (g_store.db) sqlite3_close(g_store.db);
    g_store.db = nullptr;
    g_store.transactionDepth = 0;
}

bool Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(g_store.db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Log::Error(std::string("Stored preferences: ") + (err ? err : "unknown error") + " (" + sql + ")");
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool Prepare() {
    static const char* kSql[] = {
        "SELECT kind, ivalue, fvalue, svalue FROM prefs WHERE key = ?1",
        "INSERT INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue, "
        "fvalue = excluded.fvalue, svalue = excluded.svalue",
        "SELECT 1 FROM prefs WHERE key = ?1",
        "DELETE FROM prefs WHERE key = ?1",
        "DELETE FROM prefs",
        "SELECT key, kind, ivalue, fvalue, svalue FROM prefs ORDER BY key",
    };
    for (int i = 0; i < static_cast<int>(Stmt::Count); ++i) {
        if (sqlite3_prepare_v3(g_store.db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &g_store.stmts[i], nullptr) !=
            SQLITE_OK) {
            Log::Error(std::string("Stored preferences: cannot prepare a statement: ") + sqlite3_errmsg(g_store.db));
            return false;
        }
    }
    return true;
}

// Opens `file` (or memory) and checks it; false leaves nothing open. `inUse`
// tells a store another process holds locked from a damaged one.
bool OpenAt(const std::string& file, std::string& problem, bool* inUse = nullptr) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(file.empty() ? ":memory:" : file.c_str(), &g_store.db, flags, nullptr) != SQLITE_OK) {
        problem = g_store.db ? sqlite3_errmsg(g_store.db) : "cannot open";
        Finalize();
        return false;
    }
    sqlite3_busy_timeout(g_store.db, 2000);
    // The integrity check reads every page, so a damaged file shows here
    // rather than halfway through a save.
    sqlite3_stmt* check = nullptr;
    bool ok = sqlite3_prepare_v2(g_store.db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    if (!ok) problem = std::string("integrity check failed: ") + sqlite3_errmsg(g_store.db);
    sqlite3_finalize(check);
    if (ok) {
        // A file written by something else (wrong columns) counts as damaged
        // too. Look before changing anything: the journal mode below rewrites
        // the header, and a file set aside must stay as it was found.
        sqlite3_stmt* probe = nullptr;
        const bool hasTable =
            sqlite3_prepare_v2(g_store.db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1,
                               &probe, nullptr) == SQLITE_OK &&
            sqlite3_step(probe) == SQLITE_ROW;
        sqlite3_finalize(probe);
        probe = nullptr;
        if (hasTable) {
            ok = sqlite3_prepare_v2(g_store.db, "SELECT key, kind, ivalue, fvalue, svalue FROM prefs LIMIT 1", -1,
                                    &probe, nullptr) == SQLITE_OK;
            if (!ok) problem = std::string("unexpected layout: ") + sqlite3_errmsg(g_store.db);
            sqlite3_finalize(probe);
        }
    }
    if (ok) {
        char* err = nullptr;
        const char* setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                            "ivalue INTEGER, fvalue REAL, svalue TEXT);";
        if (sqlite3_exec(g_store.db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
            ok = false;
            problem = err ? err : "cannot create the table";
            sqlite3_free(err);
        }
    }
    if (ok) ok = Prepare();
    if (!ok) {
        const int code = g_store.db ? (sqlite3_extended_errcode(g_store.db) & 0xFF) : SQLITE_OK;
        if (inUse) *inUse = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        Finalize();
    }
    return ok;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

void EnsureOpen() {
    if (g_store.db) return;
    std::string problem;
    if (!OpenAt("", problem)) Log::Error("Stored preferences: cannot open an in-memory store: " + problem);
}

sqlite3_stmt* Bound(Stmt which, std::string_view key) {
    EnsureOpen();
    sqlite3_stmt* s = g_store.stmts[static_cast<int>(which)];
    if (!s) return nullptr;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return s;
}

void Put(std::string_view key, Prefs::Kind kind, int i, float f, std::string_view str) {
    sqlite3_stmt* s = Bound(Stmt::Put, key);
    if (!s) return;
    sqlite3_bind_int(s, 2, static_cast<int>(kind));
    sqlite3_bind_int(s, 3, i);
    sqlite3_bind_double(s, 4, f);
    sqlite3_bind_text(s, 5, str.data(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) != SQLITE_DONE) {
        Log::Error("Stored preferences: could not write " + std::string(key) + ": " + sqlite3_errmsg(g_store.db));
    }
    sqlite3_reset(s);
}

// Runs the lookup; true when the key holds a value of `kind`.
bool Get(std::string_view key, Prefs::Kind kind, sqlite3_stmt*& row) {
    row = Bound(Stmt::Get, key);
    if (!row) return false;
    if (sqlite3_step(row) != SQLITE_ROW) {
        sqlite3_reset(row);
        return false;
    }
    if (sqlite3_column_int(row, 0) != static_cast<int>(kind)) {
        sqlite3_reset(row);
        return false;
    }
    return true;
}

} // namespace

bool Prefs::Open(const std::string& dataDir) {
    Close();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("Stored preferences: cannot create the data folder " + dataDir + ": " + ec.message());
        EnsureOpen();
        return false;
    }
    const std::string file = (fs::path(dataDir) / "prefs.db").string();
    std::string problem;
    bool inUse = false;
    if (OpenAt(file, problem, &inUse)) {
        g_store.file = file;
        return true;
    }
    if (inUse) {
        // Another copy of the game holds it: it is not damaged, so it stays
        // where it is, and this run keeps its values to itself.
        Log::Error("Stored preferences: " + file + " is in use by another process (" + problem +
                   "); values last for this run only");
        EnsureOpen();
        return false;
    }
    // Keep the damaged store for inspection; never delete what the player saved.
    // Renaming replaces an existing target, so an earlier copy kept aside in
    // the same second must not be taken as the name.
    const std::string stamp = file + ".corrupt-" + Timestamp();
    std::string aside = stamp;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
        aside = stamp + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        // Nothing was moved, so opening it again would fail the same way:
        // play on with values that last for this run only.
        Log::Error("Stored preferences: " + file + " is unusable (" + problem + ") and cannot be moved aside (" +
                   ec.message() + "); values last for this run only");
        EnsureOpen();
        return false;
    }
    // Its journal belongs with it: committed values may still live there.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(file + suffix, ignored)) fs::rename(file + suffix, aside + suffix, ignored);
    }
    Log::Error("Stored preferences: " + file + " is unusable (" + problem + "); kept aside as " + aside +
               ", starting with a fresh store");
    if (OpenAt(file, problem)) {
        g_store.file = file;
        return true;
    }
    Log::Error("Stored preferences: cannot create " + file + " (" + problem + "); values last for this run only");
    EnsureOpen();
    return false;
}

void Prefs::Close() {
    while (g_store.transactionDepth > 0)
        CommitTransaction();
    Finalize();
    g_store.file.clear();
}

bool Prefs::IsOpen() {
    return g_store.db != nullptr && !g_store.file.empty();
}

std::string Prefs::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "timberholm").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "timberholm").string();
    return "timberholm-data";
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    sqlite3_stmt* row = nullptr;
    if (!Get(key, Kind::Int, row)) return defaultValue;
    const int v = sqlite3_column_int(row, 1);
    sqlite3_reset(row);
    return v;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    sqlite3_stmt* row = nullptr;
    if (!Get(key, Kind::Float, row)) return defaultValue;
    const float v = static_cast<float>(sqlite3_column_double(row, 2));
    sqlite3_reset(row);
    return v;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    sqlite3_stmt* row = nullptr;
    if (!Get(key, Kind::String, row)) return std::string(defaultValue);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 3));
    std::string v(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 3)));
    sqlite3_reset(row);
    return v;
}

void Prefs::SetInt(std::string_view key, int value) {
    Put(key, Kind::Int, value, 0, {});
}
void Prefs::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        // SQLite would keep NaN as NULL, read back as 0: better the last
        // good value than a made-up one.
        Log::Error("Stored preferences: " + std::string(key) + " not written: not a finite number (" +
                   std::to_string(value) + "); the value stored before stays");
        return;
    }
    Put(key, Kind::Float, 0, value, {});
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    Put(key, Kind::String, 0, 0, value);
}

bool Prefs::HasKey(std::string_view key) {
    sqlite3_stmt* s = Bound(Stmt::Has, key);
    if (!s) return false;
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    return found;
}

void Prefs::DeleteKey(std::string_view key) {
    sqlite3_stmt* s = Bound(Stmt::Delete, key);
    if (!s) return;
    if (sqlite3_step(s) != SQLITE_DONE) Log::Error("Stored preferences: could not delete " + std::string(key));
    sqlite3_reset(s);
}

void Prefs::DeleteAll() {
    EnsureOpen();
    sqlite3_stmt* s = g_store.stmts[static_cast<int>(Stmt::DeleteAll)];
    if (!s) return;
    sqlite3_reset(s);
    if (sqlite3_step(s) != SQLITE_DONE) Log::Error("Stored preferences: could not delete every value");
    sqlite3_reset(s);
}

void Prefs::Save() {
    // Every write outside a transaction is already committed.
}

void Prefs::BeginTransaction() {
    EnsureOpen();
    if (g_store.transactionDepth++ == 0) Exec("BEGIN IMMEDIATE");
}

void Prefs::CommitTransaction() {
    if (g_store.transactionDepth == 0) return;
    if (--g_store.transactionDepth == 0) Exec("COMMIT");
}

std::vector<Prefs::Entry> Prefs::All() {
    EnsureOpen();
    std::vector<Entry> out;
    sqlite3_stmt* s = g_store.stmts[static_cast<int>(Stmt::All)];
    if (!s) return out;
    sqlite3_reset(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        Entry e;
        e.key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        e.kind = static_cast<Kind>(sqlite3_column_int(s, 1));
        e.intValue = sqlite3_column_int(s, 2);
        e.floatValue = static_cast<float>(sqlite3_column_double(s, 3));
        if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 4)))
            e.stringValue.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 4)));
        out.push_back(std::move(e));
    }
    sqlite3_reset(s);
    return out;
}

} // namespace th
