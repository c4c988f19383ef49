#include "engine/device/Browser.h"

#include <cctype>

#include "engine/core/Log.h"

namespace th {

namespace {
Browser* g_platform = nullptr;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}
} // namespace

bool Browser::IsWebAddress(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false; // no host
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    }
    return true;
}

bool Browser::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Browser: not a web address, not opened: \"" + std::string(url) + "\"");
        return false;
    }
    return Platform().Open(std::string(url));
}

Browser& Browser::Platform() {
    static RecordingBrowser standIn;
    return g_platform ? *g_platform : standIn;
}

void Browser::SetPlatform(Browser* browser) {
    g_platform = browser;
}

bool RecordingBrowser::Open(const std::string& url) {
    Log::Info("Browser: open " + url);
    opened_.push_back(url);
    return true;
}

} // namespace th
