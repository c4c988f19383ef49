// The parts of the HTTP client that are text only, shared by every
// platform's transport (libcurl on the desktop, fetch in the browser).
#include "engine/net/Http.h"

namespace th {

bool Http::IsBackendBase(std::string_view base) {
    std::string_view rest;
    if (base.starts_with("https://"))
        rest = base.substr(8);
    else if (base.starts_with("http://"))
        rest = base.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || !base.ends_with("/v")) return false;
    for (const char ch : base) {
        const auto u = static_cast<unsigned char>(ch);
        if (u <= 0x20 || u >= 0x7f || ch == '?' || ch == '#' || ch == '\\') return false;
    }
    return true;
}

std::string UrlEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto u = static_cast<unsigned char>(ch);
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                           u == '.' || u == '_' || u == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

} // namespace th
