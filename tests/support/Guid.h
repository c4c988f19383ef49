#pragma once
#include <string_view>

namespace th::test {

// A random (version 4) GUID in its 36-character lower-case text form.
// Written out by hand: std::regex trips gcc's maybe-uninitialized warning
// under -O2 with sanitizers.
inline bool IsGuid(std::string_view key) {
    if (key.size() != 36) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return key[14] == '4' && (key[19] == '8' || key[19] == '9' || key[19] == 'a' || key[19] == 'b');
}

} // namespace th::test
