// The store under passing trouble (no descriptors, a full disk, a refused
// open, a read error), odd rows, and several copies of the game at once.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "tests/engine/storage/FaultVfs.h"
#include "tests/engine/storage/PrefsDirFixture.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using test::FaultVfs;

// Helpers shared by the fault tests. The usual round is to call Seed, break something, let a
// launch run against it, and call ExpectProgressIntact once the trouble is gone. Bodies run
// through InChild report by exit code, because a gtest failure recorded in a forked child never
// reaches the parent.
class PrefsFaultTest : public test::PrefsDirTest {
protected:
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a missing store differs from a
        // seeded one in the byte comparison.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every file of the folder but the store, its journal and shared memory.
    std::vector<std::string> OtherFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string n = e.path().filename().string();
            if (n != "prefs.db" && n != "prefs.db-wal" && n != "prefs.db-shm") out.push_back(n);
        }
        return out;
    }
    // A store holding the player's progress, closed cleanly.
    std::string Seed() {
        // EXPECT rather than ASSERT: gtest's fatal assertions return without a value and only
        // compile in void functions.
        EXPECT_TRUE(Prefs::Open(dir_));
        Prefs::SetInt("LEVEL1", 4);
        Prefs::SetString("RESOURCES1", R"([{"name":"Wood","amount":12}])");
        Prefs::Close();
        // Read after Close, because SQLite folds a write-ahead log into the main file when the
        // last connection closes. Taken earlier, the bytes could lack the two values just written.
        return ReadFile(DbFile());
    }
    // Compares the raw bytes before opening the store, since opening is itself allowed to touch
    // the file. Then it opens the store for real and checks the seeded values. NEW1 is never part
    // of the seed, so finding it means an unsaved write leaked to disk.
    void ExpectProgressIntact(const std::string& bytes) {
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty list. The error count below relies on the same rule.
        EXPECT_TRUE(OtherFiles().empty()) << OtherFiles().front();
        // Compared inside EXPECT_TRUE so that a failure does not print two binary databases, as
        // EXPECT_EQ would.
        EXPECT_TRUE(ReadFile(DbFile()) == bytes) << "the store changed";
        LogCapture log;
        ASSERT_TRUE(Prefs::Open(dir_));
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.Entries().front().text;
        EXPECT_EQ(Prefs::GetInt("LEVEL1"), 4);
        EXPECT_EQ(Prefs::GetString("RESOURCES1"), R"([{"name":"Wood","amount":12}])");
        EXPECT_FALSE(Prefs::HasKey("NEW1")) << "a write of the launch without saving reached the disk";
        Prefs::Close();
    }

    // Runs `body` in a child process; its exit code is the result.
    static int InChild(const std::function<int()>& body) {
        const pid_t pid = fork();
        // _Exit skips destructors and exit handlers, so the child never returns into gtest and
        // never runs TearDown, which would remove the folder the parent still needs.
        if (pid == 0) std::_Exit(body());
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal gives 128 plus the signal number, for example 137 for SIGKILL
        // (9). That stays clear of the small codes the bodies return and of 77.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Only damage sets a store aside. Anything passing leaves it where it is:
// the launch plays on in memory, says so once, and the next launch finds the
// progress.
TEST_F(PrefsFaultTest, APassingFailureLeavesTheStoreAndPlaysOnWithoutSaving) {
    struct Case {
        const char* what;
        bool store; // a store exists already
        FaultVfs::Fault fault;
        const char* said; // what the one error line must say happened
    };
    // Each fault pairs the failing operation with an SQLite result code and an errno.
    // SQLITE_CANTOPEN by itself says only that the file could not be opened, so those rows expect
    // the text of the errno, such as "Too many open files" for EMFILE. Rows such as SQLITE_FULL
    // expect SQLite's own wording.
    const std::vector<Case> cases = {
        {"no file descriptors left",
         true,
         {FaultVfs::Fail::Open, SQLITE_CANTOPEN, EMFILE, "prefs.db"},
         "Too many open files"},
        {"a read-only folder, no store yet",
         false,
         {FaultVfs::Fail::Open, SQLITE_CANTOPEN, EACCES, "prefs.db"},
         "Permission denied"},
        {"a refused permission", true, {FaultVfs::Fail::Open, SQLITE_PERM, EPERM, "prefs.db"}, "denied"},
        {"a read error", true, {FaultVfs::Fail::Read, SQLITE_IOERR_READ, EIO, "prefs.db"}, "disk I/O error"},
        {"a full disk, no store yet", false, {FaultVfs::Fail::Write, SQLITE_FULL, ENOSPC, ""}, "disk is full"},
        {"a full disk during play", true, {FaultVfs::Fail::Write, SQLITE_FULL, ENOSPC, ""}, "disk is full"},
        {"a read-only file", true, {FaultVfs::Fail::Write, SQLITE_READONLY, EROFS, ""}, "readonly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per case, so each round has to empty the folder
        // itself.
        for (const auto& e : fs::directory_iterator(dir_))
            fs::remove_all(e.path());
        // Seeded before the FaultVfs exists, otherwise the fault would hit the seeding too.
        const std::string bytes = c.store ? Seed() : std::string();
        {
            FaultVfs vfs;
            FaultVfs::fault = c.fault;
            LogCapture log;
            // The result is not checked: depending on the case the fault may strike during the
            // open or only at a later write, and what follows must hold either way.
            Prefs::Open(dir_);
            // The launch plays on: its values hold until it ends.
            Prefs::BeginTransaction();
            Prefs::SetInt("NEW1", 7);
            Prefs::CommitTransaction();
            // Overwrites the seeded 4 in this launch only. ExpectProgressIntact later wants the 4
            // back from disk.
            Prefs::SetInt("LEVEL1", 5);
            EXPECT_EQ(Prefs::GetInt("NEW1"), 7);
            EXPECT_EQ(Prefs::GetInt("LEVEL1"), 5);
            Prefs::Close();
            // Exactly one error, although several writes follow the failure: the store must not
            // complain again at each of them. The conditional keeps back() away from an empty list
            // when nothing was logged.
            ASSERT_EQ(log.Count(LogLevel::Error), 1u) << (log.Entries().empty() ? "" : log.Entries().back().text);
            const std::string& line = log.Entries().back().text;
            EXPECT_NE(line.find(c.said), std::string::npos) << line;
            EXPECT_NE(line.find("without saving"), std::string::npos) << line;
            EXPECT_EQ(line.find("aside"), std::string::npos) << line;
            // Empty brackets would mean the line was built with a reason that turned out blank.
            EXPECT_EQ(line.find("()"), std::string::npos) << line;
        }
        // Without a seeded store there is no progress to compare. OtherFiles ignores prefs.db and
        // its companions, so a half-made store may remain, but nothing set aside may.
        if (c.store)
            ExpectProgressIntact(bytes);
        else
            EXPECT_TRUE(OtherFiles().empty());
    }
}

// The same with the machine's own limits, in a child process: the store is
// there, unchanged, once the limit is gone.
TEST_F(PrefsFaultTest, RealLimitsOnDescriptorsAndFileSizeLoseNothing) {
    struct Case {
        const char* what;
        std::function<void()> limit;
    };
    const std::vector<Case> cases = {
        {"no descriptors left",
         [] {
             rlimit r{};
             getrlimit(RLIMIT_NOFILE, &r);
             // Lowering the soft limit to 32 keeps the loop below short: it opens /dev/null until
             // open fails, and leaves those descriptors open on purpose so that none is free for
             // the store.
             r.rlim_cur = 32;
             setrlimit(RLIMIT_NOFILE, &r);
             while (open("/dev/null", O_RDONLY) >= 0) {
             }
         }},
        {"a full disk (no file may grow)",
         [] {
             // Exceeding the file size limit raises SIGXFSZ, which kills the process by default.
             // Once it is ignored, the write fails with an error the store can handle.
             signal(SIGXFSZ, SIG_IGN);
             rlimit r{};
             getrlimit(RLIMIT_FSIZE, &r);
             r.rlim_cur = 0;
             setrlimit(RLIMIT_FSIZE, &r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir_))
            fs::remove_all(e.path());
        const std::string bytes = Seed();
        const std::string dir = dir_;
        // Resource limits belong to a process, so they end with the child and the parent can
        // reopen the store freely. Seed closed the store before the fork, so no SQLite connection
        // is carried into the child.
        const int code = InChild([&] {
            c.limit();
            LogCapture log;
            Prefs::Open(dir);
            Prefs::SetInt("NEW1", 7);
            Prefs::SetInt("LEVEL1", 5);
            if (Prefs::GetInt("NEW1") != 7 || Prefs::GetInt("LEVEL1") != 5) return 2;
            Prefs::Close();
            if (!log.Contains("without saving", LogLevel::Error)) return 3;
            if (log.Contains("aside", LogLevel::Error)) return 4;
            // The seeded store does exist, so "No such file" would name the wrong cause.
            if (log.Contains("No such file", LogLevel::Error)) return 5;
            return 0;
        });
        EXPECT_EQ(code, 0) << "2: the launch lost its values, 3: nothing said, 4: the store was set aside, "
                              "5: a wrong story";
        ExpectProgressIntact(bytes);
    }
}

// A folder mounted read-only, in a mount namespace of the child's own (so it
// holds for root too): the message says so, whether a store is there or not.
TEST_F(PrefsFaultTest, AReadOnlyFolderIsSaidPlainly) {
    for (const bool store : {false, true}) {
        SCOPED_TRACE(store ? "with a store" : "no store yet");
        for (const auto& e : fs::directory_iterator(dir_))
            fs::remove_all(e.path());
        const std::string bytes = store ? Seed() : std::string();
        const std::string dir = dir_;
        const int code = InChild([&] {
            // A new user namespace gives the child the right to mount without being root. Systems
            // that forbid this return 77, which the parent turns into a skip.
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
            // Three steps in a fixed order. Making the whole tree private stops the mounts from
            // spreading to the parent's namespace. Binding the folder onto itself turns it into a
            // mount point. The read-only flag then needs a separate remount, because a plain bind
            // mount ignores it.
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return 77;
            LogCapture log;
            Prefs::Open(dir);
            Prefs::SetInt("NEW1", 7);
            if (Prefs::GetInt("NEW1") != 7) return 2;
            Prefs::Close();
            if (log.Count(LogLevel::Error) != 1) return 3;
            const std::string& line = log.Entries().back().text;
            if (line.find("without saving") == std::string::npos) return 4;
            if (line.find("Read-only file system") == std::string::npos) return 5;
            if (line.find("aside") != std::string::npos || line.find("No such file") != std::string::npos) return 6;
            return 0;
        });
        // GTEST_SKIP returns from the test, so the round with a store is not tried either.
        if (code == 77) GTEST_SKIP() << "no user and mount namespaces here";
        EXPECT_EQ(code, 0) << "2: values lost, 3: not one error, 4/5: not said plainly, 6: a wrong story";
        if (store)
            ExpectProgressIntact(bytes);
        else
            EXPECT_TRUE(OtherFiles().empty());
    }
}

// A store written by something else can hold rows the game never writes.
TEST_F(PrefsFaultTest, RowsWithoutAKeyOrWiderThan32BitsAreSkippedAndReported) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
        // Values chosen so that careless narrowing would look plausible: 1099511627781 is 2^40 + 5
        // and would shrink to 5, and the kind 4294967296 is 2^32 and would shrink to 0, the kind
        // of the sound integer row. 1e300 does not fit a float. SQLite accepts a NULL in a TEXT
        // primary key, hence the row without a key.
        ASSERT_EQ(
            sqlite3_exec(
                db,
                "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, ivalue INTEGER, fvalue REAL, svalue TEXT);"
                "INSERT INTO prefs VALUES(NULL, 0, 5, NULL, NULL);"
                "INSERT INTO prefs VALUES('wide', 0, 1099511627781, NULL, NULL);"
                "INSERT INTO prefs VALUES('kindwide', 4294967296, 7, NULL, NULL);"
                "INSERT INTO prefs VALUES('kindbad', 9, 7, NULL, NULL);"
                "INSERT INTO prefs VALUES('bigfloat', 1, NULL, 1e300, NULL);"
                "INSERT INTO prefs VALUES('ok', 0, -3, NULL, NULL);"
                "INSERT INTO prefs VALUES('okfloat', 1, NULL, 0.5, NULL);",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_TRUE(Prefs::Open(dir_));
    {
        LogCapture log;
        const auto all = Prefs::All();
        // Seven rows went in. Five are refused with one error each, and the two sound ones remain.
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].key, "ok");
        EXPECT_EQ(all[0].intValue, -3);
        EXPECT_EQ(all[1].key, "okfloat");
        EXPECT_EQ(log.Count(LogLevel::Error), 5u);
        EXPECT_TRUE(log.Contains("a row without a key", LogLevel::Error));
        EXPECT_TRUE(log.Contains("wide holds 1099511627781", LogLevel::Error));
        EXPECT_TRUE(log.Contains("kindwide", LogLevel::Error));
        EXPECT_TRUE(log.Contains("kindbad", LogLevel::Error));
        EXPECT_TRUE(log.Contains("bigfloat", LogLevel::Error));
    }
    LogCapture log;
    struct Read {
        const char* key;
        bool asFloat;
        double expected; // the default unless the row is sound
    };
    for (const Read& r : std::vector<Read>{{"wide", false, -1},
                                           {"kindwide", false, -1},
                                           {"kindbad", false, -1},
                                           {"bigfloat", true, -1},
                                           {"ok", false, -3}}) {
        SCOPED_TRACE(r.key);
        log.Clear();
        // Both getters are widened to double so one table serves both. The values used, -1 and -3,
        // are exact in either type.
        const double got = r.asFloat ? Prefs::GetFloat(r.key, -1) : Prefs::GetInt(r.key, -1);
        EXPECT_EQ(got, r.expected);
        EXPECT_EQ(log.Count(LogLevel::Error), r.expected == -1 ? 1u : 0u);
        if (r.expected == -1) {
            EXPECT_TRUE(log.Contains(r.key, LogLevel::Error));
        }
    }
}

// Several copies started at once on a fresh folder all share the store.
TEST_F(PrefsFaultTest, CopiesStartedAtOnceShareOneFreshFolder) {
    constexpr int kCopies = 6;
    // A pipe used as a starting gate. Nothing is ever written to it: a blocked read returns only
    // when every write end has been closed.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> pids;
    const std::string dir = dir_;
    for (int i = 0; i < kCopies; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child must drop its own copy of the write end, or its read would never see the
            // end of the pipe.
            close(gate[1]);
            char c;
            (void)!read(gate[0], &c, 1); // every copy waits for the gate to open
            LogCapture log;
            if (!Prefs::Open(dir)) std::_Exit(1);
            for (int k = 0; k < 20; ++k) {
                // Each copy writes twenty keys of its own, and all of them fight over "shared".
                // Who wins that one depends on timing, so its final value is not checked.
                Prefs::BeginTransaction();
                Prefs::SetInt("copy" + std::to_string(i) + "-" + std::to_string(k), k);
                Prefs::SetInt("shared", i);
                Prefs::CommitTransaction();
            }
            Prefs::Close();
            // Leaving through _Exit also keeps the child from going on with the loop and forking
            // copies of its own.
            std::_Exit(log.Count(LogLevel::Error) == 0 ? 0 : 2);
        }
        pids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]); // all at once
    for (const pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a copy did not open the store (1) or could not save (2): " << status;
    }
    ASSERT_TRUE(Prefs::Open(dir_));
    // Key 19 is the last write of each copy. The default of -1 tells a lost write from a stored
    // value.
    for (int i = 0; i < kCopies; ++i)
        EXPECT_EQ(Prefs::GetInt("copy" + std::to_string(i) + "-19", -1), 19) << i;
}

} // namespace
} // namespace th
