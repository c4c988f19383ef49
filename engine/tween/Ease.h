#pragma once
#include <cstdint>

namespace th {

// Easing curves of a tween: progress 0..1 in, eased progress out (every
// curve gives exactly 0 at 0 and 1 at 1; the back curves overshoot between).
enum class Ease : std::uint8_t {
    Linear,
    InQuad,
    OutQuad, // the default of every tween
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InBack,  // pulls back first (overshoot 1.70158)
    OutBack, // overshoots the end, then settles: the pops
    InOutBack,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr float kBackOvershoot = 1.70158f;

// The eased progress at `t`; t is not clamped.
float EvaluateEase(Ease ease, float t);

} // namespace th
