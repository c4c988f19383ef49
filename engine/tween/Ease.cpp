#include "engine/tween/Ease.h"

namespace th {

namespace {
float Pow(float x, int n) {
    float r = 1;
    for (int i = 0; i < n; ++i)
        r *= x;
    return r;
}

// The polynomial families share one shape: in = t^n, out mirrors it, in-out
// runs each half at double speed.
float In(float t, int n) {
    return Pow(t, n);
}
float Out(float t, int n) {
    return 1 - Pow(1 - t, n);
}
float InOut(float t, int n) {
    if (t < 0.5f) return 0.5f * Pow(2 * t, n);
    return 1 - 0.5f * Pow(2 - 2 * t, n);
}

float InBack(float t) {
    constexpr float s = kBackOvershoot;
    return t * t * ((s + 1) * t - s);
}
float OutBack(float t) {
    constexpr float s = kBackOvershoot;
    const float u = t - 1;
    return u * u * ((s + 1) * u + s) + 1;
}
float InOutBack(float t) {
    constexpr float s = kBackOvershoot * 1.525f;
    if (t < 0.5f) {
        const float u = 2 * t;
        return 0.5f * (u * u * ((s + 1) * u - s));
    }
    const float u = 2 * t - 2;
    return 0.5f * (u * u * ((s + 1) * u + s) + 2);
}
} // namespace

float EvaluateEase(Ease ease, float t) {
    // The back curves miss the ends by a rounding error; tweens rely on
    // landing exactly on their start and end values.
    if (t == 0.0f || t == 1.0f) return t;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return In(t, 2);
    case Ease::OutQuad:
        return Out(t, 2);
    case Ease::InOutQuad:
        return InOut(t, 2);
    case Ease::InCubic:
        return In(t, 3);
    case Ease::OutCubic:
        return Out(t, 3);
    case Ease::InOutCubic:
        return InOut(t, 3);
    case Ease::InQuart:
        return In(t, 4);
    case Ease::OutQuart:
        return Out(t, 4);
    case Ease::InOutQuart:
        return InOut(t, 4);
    case Ease::InQuint:
        return In(t, 5);
    case Ease::OutQuint:
        return Out(t, 5);
    case Ease::InOutQuint:
        return InOut(t, 5);
    case Ease::InBack:
        return InBack(t);
    case Ease::OutBack:
        return OutBack(t);
    case Ease::InOutBack:
        return InOutBack(t);
    }
    return t;
}

} // namespace th
