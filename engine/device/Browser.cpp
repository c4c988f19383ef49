/*
 * Vets a web address and hands it to SDL when the system browser is switched on. OpenURL refuses
 * what IsWebAddress rejects, then keeps the address in a file-level string that lastOpened returns
 * by reference, so the next accepted address changes what a caller holds.
 */
#include "engine/device/Browser.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace th {
namespace {
std::string g_last;
bool g_system = false;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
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
    if (rest.empty() || rest.front() == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

bool Browser::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Error("Browser: not a web address, not opened: '" + url + "'");
        return false;
    }
    g_last = url;
    Log::Info("Browser: opening " + url);
    if (g_system && SDL_OpenURL(url.c_str()) != 0) {
        Log::Error("Browser: the system could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

const std::string& Browser::lastOpened() {
    return g_last;
}

void Browser::SetOpensSystemBrowser(bool opens) {
    g_system = opens;
}

} // namespace th
