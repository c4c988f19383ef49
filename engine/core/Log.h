#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace th {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The engine log. Every failure the game reports goes through here with its
// exact text, so tests can capture and assert on it.
class Log {
public:
    static void Write(LogLevel level, std::string_view text);
    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Messages below this level are not printed (captures still see them).
    static void SetMinLevel(LogLevel level);
    static LogLevel MinLevel();
};

// Records every message written while it is alive. Captures nest; the
// innermost one also decides whether the message still reaches stderr.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };

    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return entries_; }
    // True when some message of at least `level` contains `fragment`.
    bool Contains(std::string_view fragment, LogLevel level = LogLevel::Debug) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    friend class Log;
    std::vector<Entry> entries_;
    bool echo_;
    LogCapture* outer_;
};

const char* ToString(LogLevel level);

} // namespace th
