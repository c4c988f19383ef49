#include <gtest/gtest.h>

#include <string_view>

#include "game/util/UtilsEase.h"

namespace th {
namespace {

struct EaseRow {
    const char* name;
    float (*fn)(float);
    float at25, at75; // worked out by hand from the formulas
};

const EaseRow kRows[] = {
    {"InQuad", UtilsEase::InQuad, 0.0625f, 0.5625f},
    {"OutQuad", UtilsEase::OutQuad, 0.4375f, 0.9375f},
    {"InOutQuad", UtilsEase::InOutQuad, 0.125f, 0.875f},
    {"InCubic", UtilsEase::InCubic, 0.015625f, 0.421875f},
    {"OutCubic", UtilsEase::OutCubic, 0.578125f, 0.984375f},
    {"InOutCubic", UtilsEase::InOutCubic, 0.0625f, 0.9375f},
    {"InQuart", UtilsEase::InQuart, 0.00390625f, 0.31640625f},
    {"OutQuart", UtilsEase::OutQuart, 0.68359375f, 0.99609375f},
    {"InOutQuart", UtilsEase::InOutQuart, 0.03125f, 0.96875f},
    {"InQuint", UtilsEase::InQuint, 0.0009765625f, 0.2373046875f},
    {"OutQuint", UtilsEase::OutQuint, 0.7626953125f, 0.9990234375f},
    {"InOutQuint", UtilsEase::InOutQuint, 0.015625f, 0.984375f},
};

TEST(UtilsEase, TwelveCurvesAtKnownPoints) {
    for (const auto& r : kRows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.fn(0.0f), 0.0f);
        EXPECT_EQ(r.fn(1.0f), 1.0f);
        EXPECT_FLOAT_EQ(r.fn(0.25f), r.at25);
        EXPECT_FLOAT_EQ(r.fn(0.75f), r.at75);
    }
}

// The in-out curves are point-symmetric about the middle, f(1 - t) = 1 - f(t),
// so the second branch must take over exactly there: a switch moved either
// way breaks the mirror. Whether 0.5 itself takes the first or the second
// branch cannot be seen (both give exactly 0.5), so nothing pins `<`
// against `<=`; the sweep steps in 1/256 so that t and 1 - t are exact.
TEST(UtilsEase, InOutCurvesMirrorTheirFirstHalfAboutTheMiddle) {
    for (const EaseRow& row : kRows) {
        const EaseRow* r = &row;
        if (std::string_view(r->name).substr(0, 5) != "InOut") continue;
        SCOPED_TRACE(r->name);
        EXPECT_EQ(r->fn(0.5f), 0.5f);
        for (int i = 1; i < 128; ++i) {
            const float t = static_cast<float>(i) / 256.0f;
            EXPECT_NEAR(r->fn(1 - t), 1 - r->fn(t), 1e-6f) << "t = " << t;
        }
    }
    const float below = 0.4999f;
    EXPECT_FLOAT_EQ(UtilsEase::InOutQuad(below), 2 * below * below);
    EXPECT_FLOAT_EQ(UtilsEase::InOutCubic(below), 4 * below * below * below);
}

TEST(UtilsEase, InputIsNotClamped) {
    EXPECT_FLOAT_EQ(UtilsEase::InQuad(2), 4);
    EXPECT_FLOAT_EQ(UtilsEase::OutQuad(2), 0);
    EXPECT_FLOAT_EQ(UtilsEase::OutCubic(2), 2);
    EXPECT_FLOAT_EQ(UtilsEase::InOutQuad(-1), 2);
}

} // namespace
} // namespace th
