#pragma once
#include <array>
#include <cstdint>

namespace th {

// Haptic patterns a phone's haptics facility plays; the codes are the facility's.
enum class HapticKind : std::uint8_t {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
};
inline constexpr int kHapticKindCount = 9;
// "light impact", "selection", ...: how logs name a kind.
const char* HapticKindName(HapticKind kind);

// The device's haptics. A phone build installs its vendor facility; desktop
// and headless runs use the counting stand-in, which plays nothing, writes
// each pattern to the debug log ("haptics: light impact") and lets tests
// observe every impact.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Play(HapticKind kind) = 0;

    static Haptics& Platform();
    static void SetPlatform(Haptics* haptics);
};

class CountingHaptics final : public Haptics {
public:
    void Play(HapticKind kind) override;
    int Count(HapticKind kind) const { return counts_[static_cast<int>(kind)]; }
    int Total() const;
    // The kind of the last pattern played (meaningful once Total() > 0).
    HapticKind Last() const { return last_; }
    void Reset() {
        counts_.fill(0);
        last_ = HapticKind::Selection;
    }

private:
    std::array<int, kHapticKindCount> counts_{};
    HapticKind last_ = HapticKind::Selection;
};

} // namespace th
