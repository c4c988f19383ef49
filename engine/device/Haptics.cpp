#include "engine/device/Haptics.h"

#include "engine/core/Log.h"

namespace th {
namespace {
Haptics* g_platform = nullptr;
} // namespace

Haptics& Haptics::Platform() {
    // Lives until the process ends, so its counts survive a facility being installed and later
    // removed with null.
    static CountingHaptics standIn;
    return g_platform ? *g_platform : standIn;
}

void Haptics::SetPlatform(Haptics* haptics) {
    g_platform = haptics;
}

namespace {
// The log line of each kind, made once: playing a pattern builds no string.
constexpr const char* kLines[kHapticKindCount] = {
    "haptics: selection",    "haptics: success",      "haptics: warning",
    "haptics: failure",      "haptics: light impact", "haptics: medium impact",
    "haptics: heavy impact", "haptics: rigid impact", "haptics: soft impact",
};
} // namespace

const char* HapticKindName(HapticKind kind) {
    const int i = static_cast<int>(kind);
    // Skips the 9 characters of "haptics: ", so kind 4 gives "light impact"; every line in the
    // table needs that exact prefix.
    return i >= 0 && i < kHapticKindCount ? kLines[i] + 9 : "unknown";
}

void CountingHaptics::Play(HapticKind kind) {
    const int i = static_cast<int>(kind);
    if (i < 0 || i >= kHapticKindCount) return;
    ++counts_[i];
    last_ = kind;
    Log::Debug(kLines[i]);
}

int CountingHaptics::Total() const {
    int n = 0;
    for (int c : counts_)
        n += c;
    return n;
}

} // namespace th
