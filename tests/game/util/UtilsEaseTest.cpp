#include <gtest/gtest.h>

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

// At exactly 0.5 the second branch is taken; both meet there at 0.5, and just
// below it the first branch still holds.
TEST(UtilsEase, InOutCurvesSwitchBranchAtExactlyOneHalf) {
    EXPECT_EQ(UtilsEase::InOutQuad(0.5f), 0.5f);
    EXPECT_EQ(UtilsEase::InOutCubic(0.5f), 0.5f);
    EXPECT_EQ(UtilsEase::InOutQuart(0.5f), 0.5f);
    EXPECT_EQ(UtilsEase::InOutQuint(0.5f), 0.5f);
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
