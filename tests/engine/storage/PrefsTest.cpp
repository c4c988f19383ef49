/*
 * Exercises the preference store from plain reads and writes up to killed processes and damaged
 * files. The first tests use the in-memory store that is active while no folder is open; the
 * others open a real prefs.db in the test's own folder. Kill tests do their writes in a forked
 * child that exits abruptly, then open the same folder in the parent to see what reached the disk.
 * The store is one static object per process, so tests close or clear it before relying on its
 * contents, and close it before forking again.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"
#include "tests/engine/storage/PrefsDirFixture.h"

namespace th {
namespace {

namespace fs = std::filesystem;

class PrefsFileTest : public test::PrefsDirTest {
protected:
    // Lists the stores that were set aside. A set-aside store may bring its -wal and -shm
    // companions along, and these are left out so that one store counts once.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 can match only at the start of the name, which makes it a
            // prefix test.
            if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                out.push_back(e.path());
        }
        return out;
    }

    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Truncates first, so nothing of an earlier, longer file remains. The stream is flushed and
    // closed on return, before the caller opens the store.
    static void WriteFile(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // Runs `body` in a child process that ends with _Exit(0) — no destructors,
    // no close, as if the game had been killed right there.
    static void RunKilledChild(const std::function<void()>& body) {
        // The parent accepts only a normal exit with code 0, so a crash in the body fails the
        // test. A body may also call _Exit(0) itself to stop partway. Expectations inside the body
        // would go unnoticed, so all checks belong in the parent after the reopen.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            body();
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
};

TEST(Prefs, TypedValuesRoundTripAndKeepTheirKind) {
    // No fixture here, so values from an earlier test in the same process could still be present;
    // DeleteAll clears them.
    Prefs::Close(); // the in-memory store
    Prefs::DeleteAll();
    Prefs::SetInt("level", 7);
    Prefs::SetFloat("volume", 0.25f);
    Prefs::SetString("name", "Ada \"the\" builder");
    Prefs::SetString("empty", "");
    // The explicit length of 3 carries the embedded NUL. Built from a plain C string, the value
    // would end after "a".
    Prefs::SetString("nul", std::string_view("a\0b", 3));
    // Keys and values are data, never SQL.
    Prefs::SetString("'; DROP TABLE prefs; --", "x'); DELETE FROM prefs; --");

    EXPECT_EQ(Prefs::GetInt("level"), 7);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(Prefs::GetString("name"), "Ada \"the\" builder");
    EXPECT_TRUE(Prefs::HasKey("empty"));
    // A default that differs from the stored value shows that an empty text counts as present.
    EXPECT_EQ(Prefs::GetString("empty", "default"), "");
    EXPECT_EQ(Prefs::GetString("nul"), std::string("a\0b", 3));
    EXPECT_EQ(Prefs::GetString("'; DROP TABLE prefs; --"), "x'); DELETE FROM prefs; --");
    // Read again to show that the SQL-looking key and value left the other entries alone.
    EXPECT_EQ(Prefs::GetInt("level"), 7);

    // A value of another kind reads as the default.
    EXPECT_EQ(Prefs::GetInt("volume", -1), -1);
    // The kinds are not converted: the integer 7 is not offered as the text "7".
    EXPECT_EQ(Prefs::GetString("level", "none"), "none");
    EXPECT_FLOAT_EQ(Prefs::GetFloat("name", 2.5f), 2.5f);
    EXPECT_EQ(Prefs::GetInt("absent", 42), 42);

    // Writing another kind replaces the value.
    Prefs::SetString("level", "seven");
    // The old integer must be gone too, not merely hidden behind the new text.
    EXPECT_EQ(Prefs::GetInt("level", -1), -1);
    EXPECT_EQ(Prefs::GetString("level"), "seven");
}

TEST(Prefs, DeleteAndListing) {
    Prefs::Close();
    Prefs::DeleteAll();
    Prefs::SetInt("b", 2);
    Prefs::SetInt("a", 1);
    Prefs::SetString("c", "three");
    Prefs::DeleteKey("b");
    // Deleting a key that does not exist is harmless.
    Prefs::DeleteKey("never-there");
    EXPECT_FALSE(Prefs::HasKey("b"));

    // Entries are checked by position, so the listing has to come in a dependable order, here "a"
    // before "c".
    const auto all = Prefs::All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].key, "a");
    EXPECT_EQ(all[0].kind, Prefs::Kind::Int);
    EXPECT_EQ(all[0].intValue, 1);
    EXPECT_EQ(all[1].key, "c");
    EXPECT_EQ(all[1].kind, Prefs::Kind::String);
    EXPECT_EQ(all[1].stringValue, "three");

    Prefs::DeleteAll();
    EXPECT_TRUE(Prefs::All().empty());
}

TEST_F(PrefsFileTest, ValuesSurviveClosingAndReopening) {
    ASSERT_TRUE(Prefs::Open(dir_));
    EXPECT_TRUE(Prefs::IsOpen());
    Prefs::SetInt("LEVEL1", 4);
    Prefs::SetFloat("f", -3.5f);
    Prefs::SetString("s", "kept");
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());

    ASSERT_TRUE(Prefs::Open(dir_));
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), 4);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), -3.5f);
    EXPECT_EQ(Prefs::GetString("s"), "kept");
    // An ordinary reopen must not mistake a sound store for a damaged one.
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PrefsFileTest, EveryReturnedWriteSurvivesAKill) {
    const std::string dir = dir_;
    // No transaction is open, so each Set call has to be committed by the time it returns; the
    // child never closes the store.
    RunKilledChild([dir] {
        Prefs::Open(dir);
        for (int i = 0; i < 50; ++i)
            Prefs::SetInt("k" + std::to_string(i), i * 3);
        Prefs::SetString("last", "written just before the kill");
    });
    ASSERT_TRUE(Prefs::Open(dir_));
    // The default of -1 matters for k0, whose stored value is 0 and would otherwise look like a
    // missing key.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Prefs::GetInt("k" + std::to_string(i), -1), i * 3) << i;
    EXPECT_EQ(Prefs::GetString("last"), "written just before the kill");
}

TEST_F(PrefsFileTest, AKillInsideATransactionKeepsNoneOfItsWrites) {
    const std::string dir = dir_;
    RunKilledChild([dir] {
        Prefs::Open(dir);
        // Written outside any transaction, so this 1 is on disk before the later 99 is tried.
        Prefs::SetInt("before", 1);
        Prefs::BeginTransaction();
        Prefs::SetInt("done", 1);
        Prefs::CommitTransaction();
        Prefs::BeginTransaction();
        Prefs::BeginTransaction(); // nested: only the outermost commit counts
        Prefs::SetInt("half-1", 1);
        // Takes the nesting from two levels back to one. half-1 therefore still waits for the
        // outer commit and is lost with half-2.
        Prefs::CommitTransaction();
        Prefs::SetInt("half-2", 2);
        Prefs::SetInt("before", 99);
        // killed before the outer commit
    });
    ASSERT_TRUE(Prefs::Open(dir_));
    // The 99 was written inside the unfinished transaction, so the earlier value comes back.
    EXPECT_EQ(Prefs::GetInt("before"), 1);
    EXPECT_EQ(Prefs::GetInt("done"), 1);
    EXPECT_FALSE(Prefs::HasKey("half-1"));
    EXPECT_FALSE(Prefs::HasKey("half-2"));
}

// Writes during the pause dispatch; the second writer kills the process after
// its first write, in the middle of the dispatch.
class PauseWriter : public Component {
public:
    std::string key;
    bool killHalfway = false;

protected:
    void OnApplicationPause(bool paused) override {
        // Resuming also arrives here, with paused false, and must write nothing.
        if (!paused) return;
        Prefs::SetInt(key + "-a", 1);
        // Exit code 0 because RunKilledChild treats anything else as a failure. The "-a" key has
        // been written and "-b" has not.
        if (killHalfway) std::_Exit(0);
        Prefs::SetInt(key + "-b", 2);
    }
};

TEST_F(PrefsFileTest, PauseDispatchIsOneTransaction) {
    const std::string dir = dir_;
    // A dispatch that runs to its end keeps every write.
    RunKilledChild([dir] {
        Prefs::Open(dir);
        Scene scene;
        // PrefsDispatch is the system under test: with it in the scene, the writes of all
        // components during one pause are expected to share a transaction.
        scene.AddSystem(std::make_unique<PrefsDispatch>());
        scene.CreateObject("first")->AddComponent<PauseWriter>()->key = "first";
        scene.CreateObject("second")->AddComponent<PauseWriter>()->key = "second";
        scene.Frame(1 / 60.f);
        scene.Pause(true);
    });
    ASSERT_TRUE(Prefs::Open(dir_));
    EXPECT_EQ(Prefs::GetInt("first-b"), 2);
    EXPECT_EQ(Prefs::GetInt("second-b"), 2);
    // The store must be closed before the next fork, since an SQLite connection may not be carried
    // into a child process.
    Prefs::Close();

    // A dispatch cut short keeps none of them, not even the first writer's.
    RunKilledChild([dir] {
        Prefs::Open(dir);
        // Runs before the dispatch and so is committed by itself. It removes the keys of the first
        // half, which would otherwise make the final emptiness check fail.
        Prefs::DeleteAll();
        Scene scene;
        scene.AddSystem(std::make_unique<PrefsDispatch>());
        scene.CreateObject("first")->AddComponent<PauseWriter>()->key = "first";
        auto* w = scene.CreateObject("second")->AddComponent<PauseWriter>();
        w->key = "second";
        w->killHalfway = true;
        scene.Frame(1 / 60.f);
        scene.Pause(true);
    });
    ASSERT_TRUE(Prefs::Open(dir_));
    // An empty store means both that the clearing was saved and that no write of the broken
    // dispatch was.
    EXPECT_TRUE(Prefs::All().empty()) << Prefs::All().front().key;
}

TEST_F(PrefsFileTest, QuitDispatchIsOneTransaction) {
    class QuitWriter : public Component {
    protected:
        // Dies right after its write, while the quit dispatch is still running. If that write had
        // been committed by itself, "q-a" would be found after the reopen.
        void OnApplicationQuit() override {
            Prefs::SetInt("q-a", 1);
            std::_Exit(0);
        }
    };
    const std::string dir = dir_;
    RunKilledChild([dir] {
        Prefs::Open(dir);
        Scene scene;
        scene.AddSystem(std::make_unique<PrefsDispatch>());
        scene.CreateObject("q")->AddComponent<QuitWriter>();
        scene.Frame(1 / 60.f);
        scene.Quit();
    });
    ASSERT_TRUE(Prefs::Open(dir_));
    EXPECT_FALSE(Prefs::HasKey("q-a"));
}

// A real database with one page overwritten in the middle.
std::string DamagedDatabase(const std::string& dir) {
    // Built in a subfolder so the real prefs.db path stays free, and removed again before the
    // damaged bytes are put in place.
    const std::string scratch = (fs::path(dir) / "scratch").string();
    Prefs::Open(scratch);
    // 400 texts of 200 bytes make about 80,000 bytes, enough for some twenty pages of 4096 bytes,
    // so the page damaged below really exists.
    for (int i = 0; i < 400; ++i)
        Prefs::SetString("key" + std::to_string(i), std::string(200, 'x'));
    Prefs::Close();
    const fs::path file = fs::path(scratch) / "prefs.db";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove_all(scratch);
    // Overwrites bytes 12288 to 16383, the fourth page at SQLite's default page size. The header
    // stays intact, so the file still passes for a database and the damage shows only when its
    // contents are read.
    for (std::size_t i = 4096 * 3; i < 4096 * 4 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    return bytes;
}

TEST_F(PrefsFileTest, AnUnusableDatabaseIsKeptAsideAndPlayGoesOn) {
    struct Case {
        const char* what;
        // A function rather than a ready string, because some contents are made by building a
        // database inside the test folder, which has to happen after the folder was emptied for
        // that round.
        std::function<std::string(const std::string&)> bytes;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const std::string&) { return std::string(5000, 'z'); }},
        {"a damaged page", [](const std::string& dir) { return DamagedDatabase(dir); }},
        {"a database of something else",
         [](const std::string& dir) {
             // A valid SQLite file whose table has another layout.
             const fs::path f = fs::path(dir) / "other.db";
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             // The table has the expected name but not the expected columns, so neither the file
             // format nor the table name gives it away.
             sqlite3_exec(db, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             std::string b = ReadFile(f);
             fs::remove(f);
             return b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir_))
            fs::remove_all(e.path());
        const std::string bytes = c.bytes(dir_);
        ASSERT_FALSE(bytes.empty());
        WriteFile(DbFile(), bytes);

        LogCapture log;
        // Open succeeds here, unlike for a locked store: the unusable file is moved away and a
        // fresh store takes its place.
        ASSERT_TRUE(Prefs::Open(dir_));
        EXPECT_TRUE(log.Contains("is unusable", LogLevel::Error));
        EXPECT_TRUE(log.Contains("kept aside as", LogLevel::Error));

        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(ReadFile(aside[0]) == bytes) << "the damaged file is kept byte for byte";

        // The fresh store is empty and works.
        EXPECT_TRUE(Prefs::All().empty());
        Prefs::SetInt("LEVEL1", 2);
        Prefs::Close();
        // Reopening shows that the replacement is a real file and not just values held in memory.
        ASSERT_TRUE(Prefs::Open(dir_));
        EXPECT_EQ(Prefs::GetInt("LEVEL1"), 2);
        Prefs::Close();
    }
}

// The two opens follow each other almost at once, so a name made only from the time in seconds
// would repeat and the second store could replace the first.
TEST_F(PrefsFileTest, TwoDamagedStoresInOneSecondAreBothKept) {
    WriteFile(DbFile(), "first damaged store, padded to look like something" + std::string(600, '1'));
    ASSERT_TRUE(Prefs::Open(dir_));
    Prefs::Close();
    WriteFile(DbFile(), "second damaged store" + std::string(600, '2'));
    ASSERT_TRUE(Prefs::Open(dir_));
    Prefs::Close();

    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 2u);
    // Directory order is unspecified, so the first five letters of each file are taken and sorted
    // before comparing.
    std::vector<std::string> contents{ReadFile(aside[0]).substr(0, 5), ReadFile(aside[1]).substr(0, 5)};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "secon"}));
}

TEST_F(PrefsFileTest, AnUnwritableDataFolderFallsBackToThisRunOnly) {
    // A regular file stands where the folder should be. Creating a folder there fails even for
    // root, which permission bits would not guarantee.
    const std::string notAFolder = (fs::path(dir_) / "file").string();
    WriteFile(notAFolder, "I am a file");
    LogCapture log;
    EXPECT_FALSE(Prefs::Open(notAFolder));
    EXPECT_TRUE(log.Contains("cannot create the data folder", LogLevel::Error));
    // Open returned false, yet the store must stay usable from memory.
    Prefs::SetInt("x", 5);
    EXPECT_EQ(Prefs::GetInt("x"), 5);
    EXPECT_EQ(ReadFile(notAFolder), "I am a file");
}

// A store another copy of the game holds locked is not damaged: it is left
// where it is, untouched, and this run keeps its values to itself.
TEST_F(PrefsFileTest, AStoreLockedByAnotherProcessIsLeftInPlace) {
    ASSERT_TRUE(Prefs::Open(dir_));
    Prefs::SetInt("LEVEL1", 4);
    Prefs::Close();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once, but with a write-ahead log it would still let
    // readers in; the exclusive locking mode shuts them out too. A second connection in the same
    // process is enough, as SQLite locks between connections.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        LogCapture log;
        EXPECT_FALSE(Prefs::Open(dir_));
        EXPECT_TRUE(log.Contains("in use by another process", LogLevel::Error));
        EXPECT_TRUE(AsideFiles().empty()) << "a locked store was taken for a damaged one";
        Prefs::SetInt("LEVEL1", 9); // this run only
    }
    // Closed while the other connection still holds the lock, so the 9 is dropped with the
    // in-memory values before the file becomes available.
    Prefs::Close();
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_TRUE(Prefs::Open(dir_));
    // The value from before the lock, not the 9 of the run that could not save.
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), 4);
}

} // namespace
} // namespace th
