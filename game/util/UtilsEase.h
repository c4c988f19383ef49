#pragma once

namespace th {

// Twelve polynomial easing curves of t (meant for 0..1, not clamped). The
// two-branch forms take the first branch only when t is strictly below 0.5.
struct UtilsEase {
    static float InQuad(float t);
    static float OutQuad(float t);
    static float InOutQuad(float t);
    static float InCubic(float t);
    static float OutCubic(float t);
    static float InOutCubic(float t);
    static float InQuart(float t);
    static float OutQuart(float t);
    static float InOutQuart(float t);
    static float InQuint(float t);
    static float OutQuint(float t);
    static float InOutQuint(float t);
};

} // namespace th
