#include "engine/device/Haptics.h"

namespace th {
namespace {
Haptics* g_platform = nullptr;
} // namespace

Haptics& Haptics::Platform() {
    static CountingHaptics standIn;
    return g_platform ? *g_platform : standIn;
}

void Haptics::SetPlatform(Haptics* haptics) {
    g_platform = haptics;
}

void CountingHaptics::Play(HapticKind kind) {
    const int i = static_cast<int>(kind);
    if (i >= 0 && i < kHapticKindCount) ++counts_[i];
}

int CountingHaptics::Total() const {
    int n = 0;
    for (int c : counts_)
        n += c;
    return n;
}

} // namespace th
