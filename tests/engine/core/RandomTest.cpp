// The seedable generator: ranges, shapes and rotations, and reproducibility.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/core/Random.h"

namespace th {
namespace {

constexpr int kDraws = 20000;

// One of everything the generator makes, flattened.
std::vector<float> Sample(Random& r) {
    // Each round adds 1 + 1 + 3 + 4 = 9 floats, so a sample holds 450. The calls share one stream,
    // so a kind of draw that used up a different amount of it would shift everything after it.
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(static_cast<float>(r.Range(0, 1000)));
        out.push_back(r.Range(-5.0f, 5.0f));
        const glm::vec3 p = r.InsideUnitSphere();
        out.insert(out.end(), {p.x, p.y, p.z});
        const glm::quat q = r.RotationUniform();
        out.insert(out.end(), {q.w, q.x, q.y, q.z});
    }
    return out;
}

TEST(RandomSeed, SameSeedGivesTheSameSequence) {
    Random a(42), b(42), c(43);
    const std::vector<float> first = Sample(a);
    EXPECT_EQ(first, Sample(b));
    EXPECT_NE(first, Sample(c));
    // By now this generator is 450 values into its sequence, so only a full reset of its state can
    // match the first sample.
    a.Seed(42);
    EXPECT_EQ(Sample(a), first) << "reseeding starts the sequence again";

    Random::Global().Seed(42);
    EXPECT_EQ(Sample(Random::Global()), first);
}

struct IntRange {
    int min, max;
};

class RandomIntRange : public ::testing::TestWithParam<IntRange> {};

TEST_P(RandomIntRange, ExcludesTheUpperBoundAndReachesEveryOtherValue) {
    const auto [min, max] = GetParam();
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < kDraws; ++i) {
        const int v = r.Range(min, max);
        ASSERT_GE(v, min);
        ASSERT_LT(v, max);
        seen.insert(v);
    }
    // The asserts above keep each value in [min, max), so the set can reach this size only if no
    // value is missing: {-3, 3} must give all six from -3 to 2, and {100, 101} just 100.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(max - min));
}

INSTANTIATE_TEST_SUITE_P(Random, RandomIntRange,
                         ::testing::Values(IntRange{0, 2}, IntRange{0, 10}, IntRange{-3, 3}, IntRange{100, 101}));

TEST(RandomIntRangeEmpty, EmptyOrReversedRangeGivesTheLowerBound) {
    Random r(7);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
}

struct FloatRange {
    float min, max;
};

class RandomFloatRange : public ::testing::TestWithParam<FloatRange> {};

TEST_P(RandomFloatRange, StaysInsideBothBoundsAndSpreadsOverThem) {
    const auto [min, max] = GetParam();
    Random r(11);
    // Started at the opposite bounds so that the first draw replaces both.
    float lo = max, hi = min;
    double sum = 0;
    for (int i = 0; i < kDraws; ++i) {
        const float v = r.Range(min, max);
        ASSERT_GE(v, min);
        // The float overload may return its upper bound, unlike the integer one.
        ASSERT_LE(v, max);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    const float span = max - min;
    // For -30 to 30 the span is 60, so the lowest draw must fall below -29.94, the highest above
    // 29.94, and the mean within 0.6 of 0.
    EXPECT_LT(lo - min, span * 0.001f);
    EXPECT_LT(max - hi, span * 0.001f);
    EXPECT_NEAR(sum / kDraws, (min + max) / 2.0, span * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Random, RandomFloatRange,
                         ::testing::Values(FloatRange{0, 1}, FloatRange{-30, 30}, FloatRange{0.8f, 1.2f},
                                           FloatRange{-0.05f, -0.01f}));

TEST(RandomFloatRangeEmpty, EqualBoundsGiveThatValue) {
    Random r(3);
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 100; ++i) {
        const float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(RandomShapes, PointsFillTheUnitSphereAndCircleByVolume) {
    Random r(5);
    int innerSphere = 0, innerCircle = 0;
    glm::dvec3 sum(0);
    for (int i = 0; i < kDraws; ++i) {
        const glm::vec3 p = r.InsideUnitSphere();
        // The slack allows for float rounding in the length of a point near the surface.
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
        innerSphere += glm::length(p) < 0.5f ? 1 : 0;
        sum += glm::dvec3(p);
        const glm::vec2 c = r.InsideUnitCircle();
        ASSERT_LE(glm::length(c), 1.0f + 1e-6f);
        innerCircle += glm::length(c) < 0.5f ? 1 : 0;
    }
    // Uniform in volume: an eighth of the points inside half the radius (a
    // quarter for the disc); points on the surface or in the cube would not be.
    EXPECT_NEAR(innerSphere / double(kDraws), 0.125, 0.015);
    EXPECT_NEAR(innerCircle / double(kDraws), 0.25, 0.015);
    // The shares above look at radius alone; a mean near the origin also rules out a lean to one
    // side.
    EXPECT_LT(glm::length(sum / double(kDraws)), 0.02);
}

TEST(RandomShapes, PointsOnTheSphereHaveUnitLength) {
    Random r(9);
    glm::dvec3 sum(0);
    for (int i = 0; i < kDraws; ++i) {
        const glm::vec3 p = r.OnUnitSphere();
        ASSERT_NEAR(glm::length(p), 1.0f, 1e-5f);
        sum += glm::dvec3(p);
    }
    EXPECT_LT(glm::length(sum / double(kDraws)), 0.02);
}

TEST(RandomShapes, RotationsAreUniform) {
    Random r(13);
    glm::dvec4 squares(0);
    glm::dvec3 forwardSum(0);
    int facingUp = 0;
    for (int i = 0; i < kDraws; ++i) {
        const glm::quat q = r.RotationUniform();
        ASSERT_NEAR(glm::length(q), 1.0f, 1e-5f);
        // A unit quaternion's squares add up to 1, so the four averages share a total of 1, and an
        // even split is 0.25 each.
        squares += glm::dvec4(q.w * q.w, q.x * q.x, q.y * q.y, q.z * q.z);
        const glm::vec3 f = q * glm::vec3(0, 0, 1);
        forwardSum += glm::dvec3(f);
        facingUp += f.y > 0.5f ? 1 : 0;
    }
    // Uniform over rotations: every quaternion component carries a quarter on
    // average, and turned axes cover the sphere evenly (a cap above y = 0.5
    // holds a quarter of the sphere's area).
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(squares[k] / kDraws, 0.25, 0.01) << "component " << k;
    EXPECT_LT(glm::length(forwardSum / double(kDraws)), 0.02);
    EXPECT_NEAR(facingUp / double(kDraws), 0.25, 0.015);
}

} // namespace
} // namespace th
