#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace th {

// Stored preferences: int, float and string values under string keys, kept
// in one SQLite database in the user's data folder. A write is durable when
// its call returns; writes between BeginTransaction and CommitTransaction
// (nestable) reach the disk together or not at all.
class Prefs {
public:
    // Opens (or creates) <dataDir>/prefs.db; false when this launch plays on
    // without saving. A database SQLite reports as damaged (or of another
    // layout) is renamed aside with a timestamp, an error is logged, and a
    // fresh one is used. Any other trouble (no descriptors, a full disk, no
    // write access, a read error, another process holding it) leaves the file
    // as it is: the launch plays on in memory, with the values that could
    // still be read, and says so in one error. A write that fails later the
    // same way moves the launch to memory then. Until Open is called the
    // store is an in-memory one (unit tests).
    static bool Open(const std::string& dataDir);
    static void Close();
    static bool IsOpen();
    // $XDG_DATA_HOME/timberholm, else ~/.local/share/timberholm.
    static std::string DefaultDataDir();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Inside a transaction, commits what is pending now and opens a new one
    // for the rest; outside one, every write is already on the disk.
    static void Save();

    static void BeginTransaction();
    static void CommitTransaction();

    enum class Kind { Int, Float, String };
    struct Entry {
        std::string key;
        Kind kind;
        int intValue = 0;
        float floatValue = 0;
        std::string stringValue;
    };
    // Every stored value, ordered by key; rows the game could not have
    // written (no key, an unknown kind, a number wider than its kind) are
    // skipped and reported.
    static std::vector<Entry> All();
};

} // namespace th
