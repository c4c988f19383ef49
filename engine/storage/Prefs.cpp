#include "engine/storage/Prefs.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Log.h"

namespace th {
namespace {

namespace fs = std::filesystem;

// SQLite's memory. Debian builds it without its lookaside memory, so each
// statement run takes its cursors and record buffers from the heap and gives
// them back at the reset: a lookup of one key costs two mallocs. Small blocks
// are recycled here instead, by size class, so reading the store in a frame
// (the sound switch at every effect) allocates nothing once warm. Large
// blocks (pages) go straight to the system. Installed before SQLite starts.
namespace sqlmem {

constexpr std::size_t kHeader = 16; // keeps SQLite's 8-byte alignment
constexpr int kClasses = 6;         // 32, 64, ... 1024 bytes
constexpr std::size_t kSmallest = 32;
constexpr std::size_t kLargestSmall = kSmallest << (kClasses - 1);
// Free blocks kept per class; past this they go back to the system, so a
// burst (opening a big store) does not stay held.
constexpr int kKeep = 256;

struct FreeBlock {
    FreeBlock* next;
};
struct Lists {
    std::mutex lock;
    FreeBlock* head[kClasses] = {};
    int count[kClasses] = {};
};
Lists g_lists;

int ClassOf(std::size_t n) {
    int c = 0;
    for (std::size_t size = kSmallest; size < n; size <<= 1)
        ++c;
    return c;
}
std::size_t ClassSize(int c) {
    return kSmallest << c;
}
std::size_t& SizeOf(void* block) {
    return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
}

int Roundup(int n) {
    const auto size = static_cast<std::size_t>(n < 1 ? 1 : n);
    if (size <= kLargestSmall) return static_cast<int>(ClassSize(ClassOf(size)));
    return static_cast<int>((size + 7) & ~std::size_t(7));
}

void* Malloc(int n) {
    const std::size_t size = static_cast<std::size_t>(Roundup(n));
    if (size <= kLargestSmall) {
        const int c = ClassOf(size);
        std::lock_guard<std::mutex> hold(g_lists.lock);
        if (FreeBlock* b = g_lists.head[c]) {
            g_lists.head[c] = b->next;
            --g_lists.count[c];
            return b;
        }
    }
    char* raw = static_cast<char*>(std::malloc(kHeader + size));
    if (!raw) return nullptr;
    *reinterpret_cast<std::size_t*>(raw) = size;
    return raw + kHeader;
}

void Free(void* p) {
    if (!p) return;
    const std::size_t size = SizeOf(p);
    if (size <= kLargestSmall) {
        const int c = ClassOf(size);
        std::lock_guard<std::mutex> hold(g_lists.lock);
        if (g_lists.count[c] < kKeep) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = g_lists.head[c];
            g_lists.head[c] = b;
            ++g_lists.count[c];
            return;
        }
    }
    std::free(static_cast<char*>(p) - kHeader);
}

void* Realloc(void* p, int n) {
    if (!p) return Malloc(n);
    const std::size_t have = SizeOf(p);
    if (static_cast<std::size_t>(n < 0 ? 0 : n) <= have) return p;
    const std::size_t size = static_cast<std::size_t>(Roundup(n));
    if (have > kLargestSmall) {
        // Large to larger: the system may grow it in place.
        char* raw = static_cast<char*>(std::realloc(static_cast<char*>(p) - kHeader, kHeader + size));
        if (!raw) return nullptr;
        *reinterpret_cast<std::size_t*>(raw) = size;
        return raw + kHeader;
    }
    void* grown = Malloc(n);
    if (!grown) return nullptr;
    std::memcpy(grown, p, have);
    Free(p);
    return grown;
}

int Size(void* p) {
    return p ? static_cast<int>(SizeOf(p)) : 0;
}
int Init(void*) {
    return SQLITE_OK;
}
void Shutdown(void*) {}

// False when SQLite had already started (another part of the process used
// it first): it then keeps its own allocator, which works the same, only
// without the recycling.
bool Install() {
    static const bool installed = [] {
        static const sqlite3_mem_methods methods = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}
// At load time, before anything can have started SQLite.
[[maybe_unused]] const bool g_installedAtLoad = Install();

} // namespace sqlmem

enum class Stmt { Get, Put, Has, Delete, DeleteAll, All, Count };

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmts[static_cast<int>(Stmt::Count)] = {};
    std::string file; // empty: in memory
    int transactionDepth = 0;
};

Store g_store;

// The writes of the open transaction, so that a save point the disk refuses
// (SQLite may roll it back on its own) still reaches the memory store.
struct Pending {
    enum class Op { Put, Delete, DeleteAll } op;
    Prefs::Entry entry;
};
std::vector<Pending> g_pending;

void Remember(Pending::Op op, std::string_view key, Prefs::Kind kind = Prefs::Kind::Int, int i = 0, float f = 0,
              std::string_view str = {}) {
    if (g_store.transactionDepth == 0 || g_store.file.empty()) return;
    Pending p{op, {}};
    p.entry.key = key;
    p.entry.kind = kind;
    p.entry.intValue = i;
    p.entry.floatValue = f;
    p.entry.stringValue = str;
    g_pending.push_back(std::move(p));
}

// Another copy of the game may hold the store for a moment (a save, the WAL
// set-up of a first launch): wait rather than give up.
constexpr int kBusyMs = 5000;

void Finalize() {
    for (auto& s : g_store.stmts) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    if (g_store.db) sqlite3_close(g_store.db);
    g_store.db = nullptr;
    g_store.transactionDepth = 0;
    g_pending.clear();
}

// What went wrong with the file. Only damage SQLite reports as damage sets a
// store aside; anything else passes (a full disk, no descriptors, a folder or
// file without write access, a read error) and the file stays as it is.
enum class Trouble { None, Damaged, InUse, Passing };
struct Problem {
    Trouble trouble = Trouble::None;
    std::string what;
    int sysErrno = 0; // the system's reason, for a failed open or I/O
};

Trouble Classify(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Trouble::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Trouble::InUse;
    default:
        return Trouble::Passing;
    }
}

// What happened, in words: SQLite's message and, for a failed open or I/O,
// the system's reason ("Too many open files", "Permission denied").
std::string Describe(sqlite3* db, int rc) {
    std::string what = db ? sqlite3_errmsg(db) : "";
    if (what.empty() || what == "not an error") what = sqlite3_errstr(rc);
    const int primary = rc & 0xFF;
    if (db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)) {
        if (const int sys = sqlite3_system_errno(db); sys != 0) what += ": " + std::string(std::strerror(sys));
    }
    return what;
}

Problem Fail(int rc) {
    const int primary = rc & 0xFF;
    const bool system = g_store.db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR);
    return {Classify(rc), Describe(g_store.db, rc), system ? sqlite3_system_errno(g_store.db) : 0};
}

// Runs `step` again while another connection holds the store, for as long as
// the busy wait: the busy handler does not cover every case (a journal mode
// change, a read that must become a write, a recovery by another copy).
template <class F> int Retrying(F step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
    for (;;) {
        const int rc = step();
        const int primary = rc & 0xFF;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > until) return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ExecRc(const char* sql) {
    return Retrying([sql] { return sqlite3_exec(g_store.db, sql, nullptr, nullptr, nullptr); });
}

bool Exec(const char* sql) {
    const int rc = ExecRc(sql);
    if (rc != SQLITE_OK) {
        Log::Error("Stored preferences: " + Describe(g_store.db, rc) + " (" + sql + ")");
        return false;
    }
    return true;
}

// Prepares and steps `sql` once; the first column of its first row goes to
// `first`. SQLITE_ROW, SQLITE_DONE or the error.
int QueryOne(const char* sql, std::string* first = nullptr) {
    return Retrying([sql, first] {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(g_store.db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        if (rc == SQLITE_ROW && first) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            *first = text ? text : "";
        }
        sqlite3_finalize(s);
        return rc;
    });
}

int Prepare() {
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
        const int rc = Retrying([i] {
            return sqlite3_prepare_v3(g_store.db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &g_store.stmts[i], nullptr);
        });
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Reads a value from the columns kind, ivalue, fvalue, svalue starting at
// `first`; false, with `why`, when it is not a value the game could have
// written (another program's row, a damaged one).
bool ReadValue(sqlite3_stmt* s, int first, Prefs::Entry& e, std::string& why) {
    if (sqlite3_column_type(s, first) != SQLITE_INTEGER) {
        why = "has no kind";
        return false;
    }
    const sqlite3_int64 kind = sqlite3_column_int64(s, first);
    if (kind < 0 || kind > static_cast<int>(Prefs::Kind::String)) {
        why = "has an unknown kind (" + std::to_string(kind) + ")";
        return false;
    }
    e.kind = static_cast<Prefs::Kind>(kind);
    switch (e.kind) {
    case Prefs::Kind::Int: {
        if (sqlite3_column_type(s, first + 1) != SQLITE_INTEGER) {
            why = "holds no whole number";
            return false;
        }
        const sqlite3_int64 v = sqlite3_column_int64(s, first + 1);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            why = "holds " + std::to_string(v) + ", wider than 32 bits";
            return false;
        }
        e.intValue = static_cast<int>(v);
        return true;
    }
    case Prefs::Kind::Float: {
        const int type = sqlite3_column_type(s, first + 2);
        const double d = sqlite3_column_double(s, first + 2);
        if ((type != SQLITE_FLOAT && type != SQLITE_INTEGER) || !std::isfinite(d) ||
            std::fabs(d) > std::numeric_limits<float>::max()) {
            why = type == SQLITE_NULL ? std::string("holds no number")
                                      : "holds " + std::to_string(d) + ", out of the range of a float";
            return false;
        }
        e.floatValue = static_cast<float>(d);
        return true;
    }
    case Prefs::Kind::String:
        if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, first + 3)))
            e.stringValue.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(s, first + 3)));
        return true;
    }
    return false;
}

// Every sound row of the open store, ordered by key; the others are skipped,
// and reported unless `quiet`. False when the store could not be read.
bool ReadAll(std::vector<Prefs::Entry>& out, bool quiet) {
    sqlite3_stmt* s = g_store.stmts[static_cast<int>(Stmt::All)];
    if (!s) return false;
    sqlite3_reset(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (!key) {
            if (!quiet) Log::Error("Stored preferences: a row without a key is skipped");
            continue;
        }
        Prefs::Entry e;
        e.key.assign(key, static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        std::string why;
        if (!ReadValue(s, 1, e, why)) {
            if (!quiet) Log::Error("Stored preferences: " + e.key + " " + why + "; skipped");
            continue;
        }
        out.push_back(std::move(e));
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        if (!quiet) Log::Error("Stored preferences: cannot list the values (" + Describe(g_store.db, rc) + ")");
        return false;
    }
    return true;
}

// Opens `file` (or memory) and checks it; on failure nothing is left open,
// and the values that could still be read are in `readable`.
Problem OpenAt(const std::string& file, std::vector<Prefs::Entry>* readable = nullptr) {
    sqlmem::Install();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int opened = sqlite3_open_v2(file.empty() ? ":memory:" : file.c_str(), &g_store.db, flags, nullptr);
    // Before anything else touches the file: another copy may be in it.
    if (g_store.db) sqlite3_busy_timeout(g_store.db, kBusyMs);
    Problem p;
    bool hasTable = false;
    bool prepared = false;
    if (opened != SQLITE_OK) {
        p = Fail(opened);
    } else {
        // The integrity check reads every page, so a damaged file shows here
        // rather than halfway through a save. Rows of findings are damage;
        // failing to read is not.
        std::string answer;
        const int rc = QueryOne("PRAGMA integrity_check", &answer);
        if (rc == SQLITE_ROW && answer != "ok")
            p = {Trouble::Damaged, "integrity check failed: " + answer};
        else if (rc != SQLITE_ROW)
            p = Fail(rc);
    }
    if (p.trouble == Trouble::None) {
        const int rc = QueryOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'");
        if (rc == SQLITE_ROW)
            hasTable = true;
        else if (rc != SQLITE_DONE)
            p = Fail(rc);
    }
    if (p.trouble == Trouble::None && hasTable) {
        // A file written by something else (other columns, no unique key)
        // counts as damaged too. Look before changing anything: the journal
        // mode below rewrites the header, and a file set aside must stay as
        // it was found.
        const int rc = Prepare();
        if (rc != SQLITE_OK) {
            p = (rc & 0xFF) == SQLITE_ERROR
                    ? Problem{Trouble::Damaged, "unexpected layout: " + Describe(g_store.db, rc)}
                    : Fail(rc);
        }
        prepared = p.trouble == Trouble::None;
    }
    if (p.trouble == Trouble::None && !file.empty()) {
        std::string mode;
        const int rc = QueryOne("PRAGMA journal_mode = WAL", &mode);
        if (rc != SQLITE_ROW) p = Fail(rc);
    }
    if (p.trouble == Trouble::None) {
        const int rc = ExecRc("PRAGMA synchronous = FULL");
        if (rc != SQLITE_OK) p = Fail(rc);
    }
    if (p.trouble == Trouble::None && !hasTable) {
        // One immediate transaction: two first launches at once must not both
        // read "no table" and then collide creating it.
        const int rc = Retrying([] {
            const int r =
                sqlite3_exec(g_store.db,
                             "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
                             "kind INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, svalue TEXT); COMMIT;",
                             nullptr, nullptr, nullptr);
            if (r != SQLITE_OK && !sqlite3_get_autocommit(g_store.db))
                sqlite3_exec(g_store.db, "ROLLBACK", nullptr, nullptr, nullptr);
            return r;
        });
        if (rc != SQLITE_OK) p = Fail(rc);
    }
    if (p.trouble == Trouble::None && !prepared) {
        const int rc = Prepare();
        if (rc != SQLITE_OK) p = Fail(rc);
    }
    if (p.trouble != Trouble::None) {
        if (p.what.empty()) p.what = "unknown error";
        // A store that only cannot be written can still be played from.
        if (readable && p.trouble == Trouble::Passing && g_store.db && (prepared || Prepare() == SQLITE_OK))
            ReadAll(*readable, true);
        Finalize();
    }
    return p;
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
    const Problem p = OpenAt("");
    if (p.trouble != Trouble::None) Log::Error("Stored preferences: cannot open an in-memory store: " + p.what);
}

void PutRow(const Prefs::Entry& e);

// The file cannot take writes any more (a full disk, a lost permission):
// the launch goes on in memory with every value it sees now, and the file
// keeps its last complete save point.
void MoveToMemory(const std::string& what) {
    std::vector<Prefs::Entry> rows;
    ReadAll(rows, true);
    std::vector<Pending> pending = std::move(g_pending);
    const int depth = g_store.transactionDepth;
    if (!sqlite3_get_autocommit(g_store.db)) sqlite3_exec(g_store.db, "ROLLBACK", nullptr, nullptr, nullptr);
    const std::string file = g_store.file;
    Finalize();
    g_store.file.clear();
    EnsureOpen();
    for (const Prefs::Entry& e : rows)
        PutRow(e);
    for (const Pending& w : pending) {
        if (w.op == Pending::Op::Put)
            PutRow(w.entry);
        else if (w.op == Pending::Op::Delete)
            Prefs::DeleteKey(w.entry.key);
        else
            Prefs::DeleteAll();
    }
    if (depth > 0) Exec("BEGIN");
    g_store.transactionDepth = depth;
    Log::Error("Stored preferences: cannot write to " + file + " (" + what +
               "); it keeps what was saved before, and this launch plays on without saving");
}

// After a failed write: true when the store moved to memory and the write
// should be made again there; otherwise the failure is logged.
bool WriteFailed(int rc, const std::string& doing) {
    const Trouble t = Classify(rc);
    if (!g_store.file.empty() && t != Trouble::InUse) {
        MoveToMemory(Describe(g_store.db, rc));
        return true;
    }
    Log::Error("Stored preferences: could not " + doing + ": " + Describe(g_store.db, rc));
    return false;
}

// The statement with `key` bound. The text is not copied: every caller
// steps and then calls Done while `key` is still alive.
sqlite3_stmt* Bound(Stmt which, std::string_view key) {
    EnsureOpen();
    sqlite3_stmt* s = g_store.stmts[static_cast<int>(which)];
    if (!s) return nullptr;
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return s;
}

// Resets a statement and drops its bindings, which point into the caller's
// texts.
void Done(sqlite3_stmt* s) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

void Put(std::string_view key, Prefs::Kind kind, int i, float f, std::string_view str) {
    sqlite3_stmt* s = Bound(Stmt::Put, key);
    if (!s) return;
    sqlite3_bind_int(s, 2, static_cast<int>(kind));
    sqlite3_bind_int(s, 3, i);
    sqlite3_bind_double(s, 4, f);
    sqlite3_bind_text(s, 5, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(s);
    Done(s);
    if (rc == SQLITE_DONE)
        Remember(Pending::Op::Put, key, kind, i, f, str);
    else if (WriteFailed(rc, "write " + std::string(key)))
        Put(key, kind, i, f, str);
}

void PutRow(const Prefs::Entry& e) {
    Put(e.key, e.kind, e.intValue, e.floatValue, e.stringValue);
}

// The value under `key` when it is present and sound; a row the game could
// not have written is reported and reads as absent.
bool Lookup(std::string_view key, Prefs::Entry& e) {
    sqlite3_stmt* row = Bound(Stmt::Get, key);
    if (!row) return false;
    const int rc = sqlite3_step(row);
    bool found = false;
    if (rc == SQLITE_ROW) {
        std::string why;
        found = ReadValue(row, 0, e, why);
        if (!found) Log::Error("Stored preferences: " + std::string(key) + " " + why + "; reading the default");
    } else if (rc != SQLITE_DONE) {
        Log::Error("Stored preferences: could not read " + std::string(key) + ": " + Describe(g_store.db, rc));
    }
    Done(row);
    return found;
}

// Why no file can be created in `dir`, found by trying (0: it can). SQLite
// retries a refused create read-only, so it reports "no such file" for a
// read-only folder, whether the store, its journal or its shared memory was
// being created.
int CreateError(const std::string& dir) {
    const std::string probe = (fs::path(dir) / ("prefs.db.probe-" + std::to_string(::getpid()))).string();
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? 0 : errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

} // namespace

bool Prefs::Open(const std::string& dataDir) {
    Close();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("Stored preferences: cannot create the data folder " + dataDir + " (" + ec.message() +
                   "); this launch plays on without saving");
        EnsureOpen();
        return false;
    }
    const std::string file = (fs::path(dataDir) / "prefs.db").string();
    std::vector<Entry> readable;
    Problem p = OpenAt(file, &readable);
    if (p.trouble == Trouble::None) {
        g_store.file = file;
        return true;
    }
    if (p.trouble == Trouble::InUse) {
        // Another copy of the game holds it: it is not damaged, so it stays
        // where it is, and this launch keeps its values to itself.
        Log::Error("Stored preferences: " + file + " is in use by another process (" + p.what +
                   "); this launch plays on without saving");
        EnsureOpen();
        return false;
    }
    if (p.trouble == Trouble::Passing) {
        if (p.sysErrno == ENOENT) {
            if (const int err = CreateError(dataDir); err != 0)
                p.what = "cannot create files in " + dataDir + ": " + std::strerror(err);
        }
        Log::Error("Stored preferences: cannot use " + file + " (" + p.what + "); it stays as it is, and this launch " +
                   (readable.empty() ? "plays on without saving" : "plays on with its values, without saving"));
        EnsureOpen();
        for (const Entry& e : readable)
            PutRow(e);
        return false;
    }
    // Damaged. Keep it for inspection; never delete what the player saved.
    // Renaming replaces an existing target, so an earlier copy kept aside in
    // the same second must not be taken as the name.
    const std::string stamp = file + ".corrupt-" + Timestamp();
    std::string aside = stamp;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
        aside = stamp + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        // Nothing was moved, so opening it again would fail the same way.
        Log::Error("Stored preferences: " + file + " is damaged (" + p.what + ") and cannot be moved aside (" +
                   ec.message() + "); it stays as it is, and this launch plays on without saving");
        EnsureOpen();
        return false;
    }
    // Its journal belongs with it: committed values may still live there.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(file + suffix, ignored)) fs::rename(file + suffix, aside + suffix, ignored);
    }
    Log::Error("Stored preferences: " + file + " is unusable (" + p.what + "); kept aside as " + aside +
               ", starting with a fresh store");
    p = OpenAt(file);
    if (p.trouble == Trouble::None) {
        g_store.file = file;
        return true;
    }
    Log::Error("Stored preferences: cannot create " + file + " (" + p.what + "); this launch plays on without saving");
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
    Entry e;
    return Lookup(key, e) && e.kind == Kind::Int ? e.intValue : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    Entry e;
    return Lookup(key, e) && e.kind == Kind::Float ? e.floatValue : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    Entry e;
    if (Lookup(key, e) && e.kind == Kind::String) return std::move(e.stringValue);
    return std::string(defaultValue);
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
    Done(s);
    return found;
}

void Prefs::DeleteKey(std::string_view key) {
    sqlite3_stmt* s = Bound(Stmt::Delete, key);
    if (!s) return;
    const int rc = sqlite3_step(s);
    Done(s);
    if (rc == SQLITE_DONE)
        Remember(Pending::Op::Delete, key);
    else if (WriteFailed(rc, "delete " + std::string(key)))
        DeleteKey(key);
}

void Prefs::DeleteAll() {
    EnsureOpen();
    sqlite3_stmt* s = g_store.stmts[static_cast<int>(Stmt::DeleteAll)];
    if (!s) return;
    sqlite3_reset(s);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE)
        Remember(Pending::Op::DeleteAll, {});
    else if (WriteFailed(rc, "delete every value"))
        DeleteAll();
}

void Prefs::Save() {
    // Outside a transaction every write is committed when it returns. Inside
    // one (a pause or quit dispatch) what is pending is committed now, and
    // the rest of the dispatch goes on in a transaction of its own.
    if (g_store.transactionDepth == 0) return;
    const int depth = g_store.transactionDepth;
    g_store.transactionDepth = 1;
    CommitTransaction();
    BeginTransaction();
    g_store.transactionDepth = depth;
}

void Prefs::BeginTransaction() {
    EnsureOpen();
    if (g_store.transactionDepth++ > 0) return;
    const int rc = ExecRc("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) return;
    if (WriteFailed(rc, "begin a save point")) Exec("BEGIN");
}

void Prefs::CommitTransaction() {
    if (g_store.transactionDepth == 0) return;
    if (--g_store.transactionDepth > 0) return;
    if (sqlite3_get_autocommit(g_store.db)) return; // its BEGIN failed: nothing to commit
    const int rc = ExecRc("COMMIT");
    if (rc == SQLITE_OK) {
        g_pending.clear();
        return;
    }
    g_store.transactionDepth = 1;
    if (WriteFailed(rc, "commit a save point")) {
        // In memory now, with the save point's values: it ends there.
        g_store.transactionDepth = 0;
        Exec("COMMIT");
        return;
    }
    g_store.transactionDepth = 0;
    g_pending.clear();
    if (!sqlite3_get_autocommit(g_store.db)) sqlite3_exec(g_store.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::vector<Prefs::Entry> Prefs::All() {
    EnsureOpen();
    std::vector<Entry> out;
    ReadAll(out, false);
    return out;
}

} // namespace th
