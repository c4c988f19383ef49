// The engine's maths conventions on glm: Euler angles, look rotations,
// interpolation, normalisation and equality.
#include <gtest/gtest.h>

#include <cmath>

#include "MathAssert.h"
#include "engine/core/Math.h"

namespace th::test {
namespace {

using Math::Euler;
using Math::EulerAngles;

// The frame is left-handed with y up and z forward: cross(kUp, kForward) is kRight. The expected
// values in the tables below rest on this.
const glm::vec3 kRight{1, 0, 0}, kUp{0, 1, 0}, kForward{0, 0, 1};

// Turning input by the Euler angles in degrees, given as x, y, z, must give expected.
struct TurnCase {
    glm::vec3 degrees;
    glm::vec3 input, expected;
};
// The test framework finds this overload through the type's namespace and uses it to show the case
// in a failure message, instead of dumping its bytes.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << "Euler" << Str(c.degrees) << " on " << Str(c.input);
}

class EulerConvention : public ::testing::TestWithParam<TurnCase> {};

TEST_P(EulerConvention, DegreesTurnAboutZThenXThenY) {
    const TurnCase& c = GetParam();
    EXPECT_TRUE(Near(Euler(c.degrees) * c.input, c.expected, 1e-5f)) << "Euler" << Str(c.degrees);
}

// Worked example for {90, 90, 0}: pitch first takes forward to down, which yaw leaves alone; yaw
// first would have ended at right. For {90, 0, 90}, roll takes right to up and pitch then takes up
// to forward; the other order would end at up. In the last row the roll of 45 does nothing to
// forward, so the expected value needs only pitch and then yaw.
INSTANTIATE_TEST_SUITE_P(
    Math, EulerConvention,
    ::testing::Values(
        TurnCase{{0, 90, 0}, kForward, kRight},                                         // yaw right
        TurnCase{{0, -90, 0}, kForward, -kRight}, TurnCase{{90, 0, 0}, kForward, -kUp}, // pitch down
        TurnCase{{0, 0, 90}, kRight, kUp},                                              // roll
        TurnCase{{0, 180, 0}, kRight, -kRight},
        // The order shows only when axes combine:
        TurnCase{{90, 90, 0}, kForward, -kUp},   // X before Y
        TurnCase{{90, 0, 90}, kRight, kForward}, // Z before X
        TurnCase{{0, 90, 90}, kRight, kUp},      // Z before Y
        TurnCase{{30, 60, 45}, kForward, Math::AngleAxis(60, kUp) * (Math::AngleAxis(30, kRight) * kForward)}));

struct AnglesCase {
    glm::vec3 degrees;
    bool canonical; // within (-90, 90) in x and away from the poles: the angles come back as given
};
void PrintTo(const AnglesCase& c, std::ostream* os) {
    *os << Str(c.degrees);
}

class EulerRoundTrip : public ::testing::TestWithParam<AnglesCase> {};

TEST_P(EulerRoundTrip, EulerAnglesInvertsEuler) {
    const AnglesCase& c = GetParam();
    const glm::quat q = Euler(c.degrees);
    const glm::vec3 back = EulerAngles(q);
    // Different angles can describe one rotation, so the angles are turned back into a rotation
    // and that is compared. This holds for each row, also at the poles.
    EXPECT_TRUE(SameRotation(Euler(back), q, 2e-5f)) << "angles " << Str(c.degrees) << " came back as " << Str(back);
    // Each angle has to come back in the range from 0 up to, but not including, 360.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(back[i], 0.0f);
        EXPECT_LT(back[i], 360.0f);
    }
    if (c.canonical) {
        for (int i = 0; i < 3; ++i) {
            // fmod keeps the sign of its input, so 720 is added first: -30 becomes 690 and then
            // 330, the form in which the angles come back.
            const float wrapped = std::fmod(c.degrees[i] + 720.0f, 360.0f);
            // The remainder brings the difference into -180 to 180, so 359.999 against 0 counts as
            // 0.001 apart and not as almost a full turn.
            EXPECT_NEAR(std::remainder(back[i] - wrapped, 360.0f), 0.0f, 0.01f) << "axis " << i << " of " << Str(back);
        }
    }
}

// With x at 90 or -90, yaw and roll turn about the same line, so only their combination is fixed.
// Past the pole there is a second set of angles: {120, 30, 0} is the same rotation as {60, 210,
// 180}.
INSTANTIATE_TEST_SUITE_P(Math, EulerRoundTrip,
                         ::testing::Values(AnglesCase{{0, 0, 0}, true}, AnglesCase{{10, 20, 30}, true},
                                           AnglesCase{{-30, 45, 170}, true}, AnglesCase{{45, -45, -45}, true},
                                           AnglesCase{{0, 360, 0}, true}, AnglesCase{{359.9f, 0, 0}, true},
                                           AnglesCase{{0, 0, -179.5f}, true}, AnglesCase{{89.5f, 30, 100}, true},
                                           AnglesCase{{89.9f, 30, 100}, true}, AnglesCase{{-89.8f, 200, 100}, true},
                                           // Near and at the poles only the rotation is the same.
                                           AnglesCase{{89.99f, 200, 100}, false}, AnglesCase{{-89.99f, 30, 40}, false},
                                           AnglesCase{{90, 30, 40}, false}, AnglesCase{{-90, 30, 40}, false},
                                           AnglesCase{{270, 10, 0}, false}, AnglesCase{{120, 30, 0}, false},
                                           AnglesCase{{180, 0, 0}, false}));

TEST(EulerRoundTripSweep, HoldsAcrossPitchesUpToThePoles) {
    // The pitches crowd towards both poles, where small errors in the quaternion move the angles
    // most. With 10 yaws and 9 rolls each, the 15 pitches make 1350 rotations.
    const float pitches[] = {-90, -89.999f, -89.99f, -89.9f, -89, -60, -1, 0, 1, 45, 88, 89.9f, 89.99f, 89.999f, 90};
    int failures = 0;
    for (float x : pitches) {
        for (float y = -180; y < 180; y += 37) {
            for (float z = -180; z < 180; z += 41) {
                const glm::quat q = Euler(x, y, z);
                const auto same = SameRotation(Euler(EulerAngles(q)), q, 2e-5f);
                // Each mismatch is counted, but only the first five are described, so a broken
                // conversion does not flood the output. The check after the loops gives the full
                // number.
                if (!same && ++failures <= 5)
                    ADD_FAILURE() << "Euler(" << x << ", " << y << ", " << z << "): " << same.message();
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Neither vector has to be of unit length or at right angles to the other, as rows such as {0, 0,
// -3} and {2, 3, -1} show.
struct LookCase {
    glm::vec3 forward, up;
};
void PrintTo(const LookCase& c, std::ostream* os) {
    *os << "forward " << Str(c.forward) << " up " << Str(c.up);
}

class LookRotation : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookRotation, ForwardGoesAlongTheDirectionAndUpStaysAsCloseAsItCan) {
    const LookCase& c = GetParam();
    const glm::quat q = Math::LookRotation(c.forward, c.up);
    const glm::vec3 f = glm::normalize(c.forward);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(q * kForward, f, 1e-5f));
    // Takes out the part of up that lies along forward; what is left is the closest up that is
    // still square to forward. For forward {1, 0, 1} and up {0, 1, 1} that leaves {-0.5, 1, 0.5}.
    const glm::vec3 upInPlane = c.up - glm::dot(c.up, f) * f;
    // With up along forward nothing is left to normalise, and no particular up can be expected.
    if (glm::length(upInPlane) > 1e-3f) {
        EXPECT_TRUE(Near(q * kUp, glm::normalize(upInPlane), 1e-5f));
    }
    // A proper rotation: right, up and forward stay a left-handed frame as in the world.
    EXPECT_TRUE(Near(glm::cross(q * kUp, q * kForward), q * kRight, 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(Math, LookRotation,
                         ::testing::Values(LookCase{{0, 0, 1}, kUp}, LookCase{{1, 0, 0}, kUp},
                                           LookCase{{0, 0, -3}, kUp}, LookCase{{0, -1, 0}, kForward},
                                           LookCase{{1, 0, 1}, {0, 1, 1}}, LookCase{{2, 3, -1}, {0.2f, 1, 0}},
                                           // Up along forward: any up will do, forward must still hold.
                                           LookCase{{0, 1, 0}, kUp}, LookCase{{0, -2, 0}, kUp}));

TEST(LookRotationConvention, MatchesTheEulerYaw) {
    EXPECT_TRUE(SameRotation(Math::LookRotation(kRight), Euler(0, 90, 0)));
    // A pitch of 90 takes forward to down and up to forward, so looking down with forward as up is
    // the same turn.
    EXPECT_TRUE(SameRotation(Math::LookRotation(-kUp, kForward), Euler(90, 0, 0)));
    // A zero direction gives no way to look, and the answer is the identity rotation.
    EXPECT_TRUE(SameRotation(Math::LookRotation(glm::vec3(0)), glm::quat(1, 0, 0, 0)));
}

struct SlerpCase {
    float t;
    float expectedYaw;
};

class SlerpClamped : public ::testing::TestWithParam<SlerpCase> {};

// A factor of -1 stays at the start and 3 stops at the end. Between them the angle grows evenly:
// 0.25 of 90 degrees is 22.5.
TEST_P(SlerpClamped, FactorIsClampedToZeroOne) {
    const SlerpCase& c = GetParam();
    EXPECT_TRUE(SameRotation(Math::Slerp(Euler(0, 0, 0), Euler(0, 90, 0), c.t), Euler(0, c.expectedYaw, 0)));
}

INSTANTIATE_TEST_SUITE_P(Math, SlerpClamped,
                         ::testing::Values(SlerpCase{-1, 0}, SlerpCase{0, 0}, SlerpCase{0.25f, 22.5f},
                                           SlerpCase{0.5f, 45}, SlerpCase{1, 90}, SlerpCase{3, 90}));

TEST(Slerp, TakesTheShortWayAndUnclampedExtrapolates) {
    // 270 degrees one way is 90 the other: halfway is -45, not 135.
    EXPECT_TRUE(SameRotation(Math::Slerp(Euler(0, 0, 0), Euler(0, 270, 0), 0.5f), Euler(0, -45, 0)));
    // Without the clamp, a factor of 2 carries on past the end to twice the angle.
    EXPECT_TRUE(SameRotation(Math::SlerpUnclamped(Euler(0, 0, 0), Euler(0, 90, 0), 2), Euler(0, 180, 0)));
    EXPECT_NEAR(Math::Angle(Euler(0, 0, 0), Euler(0, 90, 0)), 90.0f, 1e-3f);
    // Measured across 0, from 350 to 10, so 20 and not 340.
    EXPECT_NEAR(Math::Angle(Euler(0, 10, 0), Euler(0, 350, 0)), 20.0f, 1e-3f);
    EXPECT_TRUE(SameRotation(Math::RotateTowards(Euler(0, 0, 0), Euler(0, 90, 0), 30), Euler(0, 30, 0)));
    // The last argument is the largest step in degrees. 200 is more than the 90 that remain, so
    // the turn stops at the target.
    EXPECT_TRUE(SameRotation(Math::RotateTowards(Euler(0, 0, 0), Euler(0, 90, 0), 200), Euler(0, 90, 0)));
}

struct NormalizeCase {
    glm::vec3 v, expected;
};
void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << Str(c.v);
}

class Normalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalize, UnitVectorOrZeroAtOrBelowTheThreshold) {
    const NormalizeCase& c = GetParam();
    EXPECT_TRUE(Near(Math::Normalize(c.v), c.expected, 1e-6f));
    // The vec2 overload runs for each row, but its result can be compared with the expected vector
    // only where z is 0.
    const glm::vec2 flat = Math::Normalize(glm::vec2(c.v.x, c.v.y));
    if (c.v.z == 0) {
        EXPECT_TRUE(Near(glm::vec3(flat, 0), c.expected, 1e-6f));
    }
}

// A length of exactly 1e-5 still gives zero, and 1.01e-5 gives a unit vector. The length of the
// whole vector counts: three components of 5e-6 make about 8.7e-6, which is below the threshold.
INSTANTIATE_TEST_SUITE_P(
    Math, Normalize,
    ::testing::Values(NormalizeCase{{0, 0, 0}, {0, 0, 0}}, NormalizeCase{{3, 4, 0}, {0.6f, 0.8f, 0}},
                      NormalizeCase{{1e-5f, 0, 0}, {0, 0, 0}}, NormalizeCase{{0, 1.01e-5f, 0}, {0, 1, 0}},
                      NormalizeCase{{0, 0, -2e-5f}, {0, 0, -1}}, NormalizeCase{{5e-6f, 5e-6f, 5e-6f}, {0, 0, 0}}));

struct EqualityCase {
    glm::vec3 a, b;
    bool equal;
};
void PrintTo(const EqualityCase& c, std::ostream* os) {
    *os << Str(c.a) << " vs " << Str(c.b);
}

class VectorEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(VectorEquality, EqualWhenTheSquaredDifferenceIsBelowTheThreshold) {
    const EqualityCase& c = GetParam();
    EXPECT_EQ(Math::Approximately(c.a, c.b), c.equal) << Str(c.a) << " vs " << Str(c.b);
    // The answer must not depend on which vector comes first.
    EXPECT_EQ(Math::Approximately(c.b, c.a), c.equal);
    // Dropping z makes a pair equal if z was its only difference. That is true of the one row
    // whose z values differ; a new row that differs in z and also in x or y would need another
    // rule here.
    EXPECT_EQ(Math::Approximately(glm::vec2(c.a), glm::vec2(c.b)), c.equal || c.a.z != c.b.z);
}

// The squared difference is held against 1e-10: 9e-6 squared is 8.1e-11 and passes. Two components
// of 7e-6 add up to 9.8e-11 and pass as well, while two of 8e-6 give 1.28e-10 and do not.
INSTANTIATE_TEST_SUITE_P(
    Math, VectorEquality,
    ::testing::Values(EqualityCase{{1, 2, 3}, {1, 2, 3}, true}, EqualityCase{{0, 0, 0}, {9e-6f, 0, 0}, true},
                      EqualityCase{{0, 0, 0}, {1e-5f, 0, 0}, false}, // squared: the threshold itself
                      EqualityCase{{0, 0, 0}, {7e-6f, 7e-6f, 0}, true},
                      EqualityCase{{0, 0, 0}, {8e-6f, 8e-6f, 0}, false},
                      EqualityCase{{0, 0, 0}, {0, 0, 1e-4f}, false}));

TEST(ScalarHelpers, AnglesWrapTheShortWay) {
    EXPECT_FLOAT_EQ(Math::DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(Math::DeltaAngle(350, 10), 20);
    // Half a turn is equally far both ways, and the positive answer is the one expected.
    EXPECT_FLOAT_EQ(Math::DeltaAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(Math::DeltaAngle(0, 720 + 90), 90);
    // The short way from 350 to 10 is +20, and half of that is added to 350. The result is not
    // wrapped back to 0.
    EXPECT_FLOAT_EQ(Math::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(Math::Repeat(370, 360), 10);
    // Unlike fmod, which would give -10, the result stays within 0 to 360.
    EXPECT_FLOAT_EQ(Math::Repeat(-10, 360), 350);
}

TEST(ScalarHelpers, InterpolationIsClampedUnlessSaidOtherwise) {
    EXPECT_FLOAT_EQ(Math::Lerp(10, 20, 1.5f), 20);
    EXPECT_FLOAT_EQ(Math::Lerp(10, 20, -1), 10);
    EXPECT_FLOAT_EQ(Math::LerpUnclamped(10, 20, 1.5f), 25);
    EXPECT_FLOAT_EQ(Math::InverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(Math::InverseLerp(10, 20, 30), 1);
    // With both ends equal the fraction would be a division by zero; the expected answer is 0.
    EXPECT_FLOAT_EQ(Math::InverseLerp(10, 10, 30), 0);
    EXPECT_FLOAT_EQ(Math::Clamp01(-2), 0);
    EXPECT_TRUE(Math::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Math::Approximately(1.0f, 1.001f));
}

TEST(ScalarHelpers, MovingTowardsStopsAtTheTarget) {
    EXPECT_FLOAT_EQ(Math::MoveTowards(0, 10, 3), 3);
    // A full step of 3 would reach 12, so the move ends on the target instead.
    EXPECT_FLOAT_EQ(Math::MoveTowards(9, 10, 3), 10);
    EXPECT_FLOAT_EQ(Math::MoveTowards(0, -10, 3), -3);
    // The vector {3, 4, 0} has length 5, so a step of 2.5 goes half way along it.
    EXPECT_TRUE(Near(Math::MoveTowards(glm::vec3(0), {3, 4, 0}, 2.5f), {1.5f, 2, 0}));
    EXPECT_TRUE(Near(Math::MoveTowards(glm::vec3(0), {3, 4, 0}, 9), {3, 4, 0}));
    EXPECT_TRUE(Near(Math::ClampMagnitude(glm::vec3(3, 4, 0), 2.5f), {1.5f, 2, 0}));
    EXPECT_TRUE(Near(Math::ClampMagnitude(glm::vec3(3, 4, 0), 9), {3, 4, 0}));
}

TEST(ScalarHelpers, SmoothDampSettlesOnTheTargetWithoutOvershoot) {
    // SmoothDamp takes the velocity by reference and updates it, so the same variable must be
    // passed on from one step to the next.
    float value = 0, velocity = 0;
    float highest = 0;
    for (int i = 0; i < 200; ++i) {
        value = Math::SmoothDamp(value, 10, velocity, 0.3f, 0.02f);
        // Tracks the peak over all 200 steps, since the final value alone would hide an overshoot
        // that had settled again.
        highest = std::max(highest, value);
    }
    EXPECT_NEAR(value, 10, 1e-3f);
    EXPECT_LE(highest, 10.0f);
    // Capped speed: a tenth of a second at 5 units a second covers at most half a unit.
    value = 0;
    // Clears the speed left over from the first run, so that the second one starts from rest.
    velocity = 0;
    for (int i = 0; i < 5; ++i)
        value = Math::SmoothDamp(value, 100, velocity, 0.1f, 0.02f, 5);
    EXPECT_LE(value, 0.5f + 1e-4f);
    EXPECT_GT(value, 0.0f);
}

} // namespace
} // namespace th::test
