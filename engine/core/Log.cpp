/*
 * Sends each message to the live captures first and then, if echo and level allow, to stderr.
 * Captures form a chain through outer_ with g_capture at its innermost end; construction pushes
 * and destruction pops, so they must end in reverse order of creation.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace th {
namespace {
LogLevel g_minLevel = LogLevel::Info;
LogCapture* g_capture = nullptr;
} // namespace

const char* ToString(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    bool echo = true;
    if (g_capture) {
        // Every live capture records; an outer one must not miss what happens
        // while an inner one is open.
        for (LogCapture* c = g_capture; c; c = c->outer_)
            c->entries_.push_back({level, std::string(text)});
        echo = g_capture->echo_;
    }
    if (echo && level >= g_minLevel) {
        // A string_view need not end in a null, so its length goes in as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(text.size()), text.data());
    }
}

void Log::SetMinLevel(LogLevel level) {
    g_minLevel = level;
}
LogLevel Log::MinLevel() {
    return g_minLevel;
}

LogCapture::LogCapture(bool echo) : echo_(echo), outer_(g_capture) {
    g_capture = this;
}
LogCapture::~LogCapture() {
    g_capture = outer_;
}

bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
    for (const auto& e : entries_) {
        if (e.level >= level && e.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::size_t n = 0;
    // Exact match, unlike Contains: counting warnings leaves out errors.
    for (const auto& e : entries_)
        n += e.level == level ? 1 : 0;
    return n;
}

} // namespace th
