#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tween/Ease.h"

namespace th {
namespace {

struct EasePoint {
    Ease ease;
    float t;
    float expected;
};

constexpr Ease kAll[] = {Ease::Linear,     Ease::InQuad,     Ease::OutQuad,    Ease::InOutQuad,
                         Ease::InCubic,    Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart,
                         Ease::OutQuart,   Ease::InOutQuart, Ease::InQuint,    Ease::OutQuint,
                         Ease::InOutQuint, Ease::InBack,     Ease::OutBack,    Ease::InOutBack};

// Values worked out by hand from the textbook curves (back: overshoot s =
// 1.70158, in-out back uses s * 1.525).
TEST(Ease, KnownPoints) {
    const EasePoint points[] = {
        {Ease::Linear, 0.25f, 0.25f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},         {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},     {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},       {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},   {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},      {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InOutQuart, 0.75f, 0.96875f},  {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},     {Ease::InOutQuint, 0.25f, 0.015625f},
        {Ease::InOutQuint, 0.75f, 0.984375f}, {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},    {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::InOutBack, 0.75f, 1.0996818f},
    };
    for (const auto& p : points) {
        EXPECT_NEAR(EvaluateEase(p.ease, p.t), p.expected, 1e-6f)
            << "ease " << static_cast<int>(p.ease) << " at " << p.t;
    }
}

// Tweens land on their start and end values exactly, so every curve must.
TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndInOutCrossesTheMiddle) {
    for (Ease e : kAll) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(EvaluateEase(e, 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(e, 1.0f), 1.0f);
    }
    // In-out curves mirror their first half about the middle, which pins the
    // hand-over between their two halves at 0.5 (t and 1 - t are exact in
    // steps of 1/256).
    for (Ease e : {Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint, Ease::InOutBack}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_NEAR(EvaluateEase(e, 0.5f), 0.5f, 1e-6f);
        for (int i = 1; i < 128; ++i) {
            const float t = static_cast<float>(i) / 256.0f;
            EXPECT_NEAR(EvaluateEase(e, 1 - t), 1 - EvaluateEase(e, t), 2e-6f) << "t = " << t;
        }
    }
}

TEST(Ease, BackCurvesOvershootOthersStayInRange) {
    float outBackMax = 0, inBackMin = 0;
    for (int i = 0; i <= 100; ++i) {
        const float t = static_cast<float>(i) / 100.0f;
        outBackMax = std::max(outBackMax, EvaluateEase(Ease::OutBack, t));
        inBackMin = std::min(inBackMin, EvaluateEase(Ease::InBack, t));
        for (Ease e : kAll) {
            if (e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack) continue;
            const float v = EvaluateEase(e, t);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    }
    // The classic 10% overshoot of s = 1.70158.
    EXPECT_NEAR(outBackMax, 1.1f, 0.002f);
    EXPECT_NEAR(inBackMin, -0.1f, 0.002f);
}

} // namespace
} // namespace th
