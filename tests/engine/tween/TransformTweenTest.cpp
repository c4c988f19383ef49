/*
 * Runs tweens that move, rotate, scale, jump and punch a Transform, and compares the resulting
 * pose with values worked out by hand. Each test builds its objects in the fixture's scene, starts
 * tweens on them and then steps the scene, since the pose is only read after frames have run. Most
 * set linear easing, so elapsed time over duration is directly the fraction of the path covered.
 * Coarse quarter-second steps land on simple fractions, while sixtieths are used where a peak or a
 * low has to be caught on the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "tests/engine/tween/TweenFixture.h"

namespace th::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class TransformTweenTest : public TweenTest {
protected:
    Transform& NewTransform(const char* name = "t") { return scene.CreateObject(name)->transform(); }
};

// The parent sits at x = 10 with scale 2, so the world target (12, 4, 0) is ((12 - 10) / 2, 4 / 2,
// 0) = (1, 2, 0) in its space. The local move ignores the parent and must hit its numbers exactly.
TEST_F(TransformTweenTest, WorldAndLocalMoveUnderAScaledParent) {
    Transform& parent = NewTransform("parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalScale(glm::vec3(2));
    Transform& world = scene.CreateObject("world", &parent.object())->transform();
    Transform& local = scene.CreateObject("local", &parent.object())->transform();
    Tween::Move(world, {12, 4, 0}, 0.5f);
    Tween::LocalMove(local, {1, 2, 3}, 0.5f);
    Frames(2);
    EXPECT_TRUE(Math::Approximately(world.position(), {12, 4, 0}));
    EXPECT_TRUE(Math::Approximately(world.localPosition(), {1, 2, 0}));
    EXPECT_EQ(local.localPosition(), glm::vec3(1, 2, 3));
}

// The unequal start scale shows that each axis runs from its own value: half way to 0, (1, 2, 3)
// has become (0.5, 1, 1.5).
TEST_F(TransformTweenTest, ScaleOfOneNumberScalesEveryAxis) {
    Transform& t = NewTransform();
    t.SetLocalScale({1, 2, 3});
    Tween::Scale(t, 0.0f, 1).SetEase(Ease::Linear);
    Frames(2);
    EXPECT_EQ(t.localScale(), glm::vec3(0.5f, 1, 1.5f));
    Frames(2);
    EXPECT_EQ(t.localScale(), glm::vec3(0));
}

TEST_F(TransformTweenTest, ShortestRotationFrom350To10TurnsTwentyDegrees) {
    Transform& t = NewTransform();
    t.SetLocalEulerAngles({0, 350, 0});
    const glm::quat start = t.localRotation();
    Tween::LocalRotate(t, {0, 10, 0}, 1).SetEase(Ease::Linear);
    // Largest angle from the start seen in any frame. Checking only the end would miss a turn the
    // long way round, which passes through 180 degrees.
    float widest = 0;
    for (int i = 0; i < 60; ++i) {
        scene.Frame(kFrame);
        widest = std::max(widest, Math::Angle(start, t.localRotation()));
        if (i == 29) {
            EXPECT_NEAR(Math::Angle(t.localRotation(), Math::Euler(0, 0, 0)), 0,
                        0.05f); // half way: 0 degrees
        }
    }
    EXPECT_NEAR(widest, 20, 0.05f);
    EXPECT_NEAR(t.localEulerAngles().y, 10, 1e-3f);
}

TEST_F(TransformTweenTest, FullRotationInterpolatesTheEulerValues) {
    Transform& a = NewTransform("a");
    Transform& b = NewTransform("b");
    b.SetEulerAngles({0, 350, 0});
    Tween::Rotate(a, {0, 360, 0}, 1, RotateMode::Full).SetEase(Ease::Linear);
    Tween::Rotate(b, {0, 10, 0}, 1, RotateMode::Full).SetEase(Ease::Linear); // the long way: 340 degrees back
    // Half way, a is at 180 and b at 350 - 340 * 0.5 = 180. One frame later b is at 350 - 340 *
    // 0.75 = 95.
    Frames(2);
    EXPECT_NEAR(Math::Angle(a.rotation(), Math::Euler(0, 180, 0)), 0, 0.01f);
    EXPECT_NEAR(Math::Angle(b.rotation(), Math::Euler(0, 180, 0)), 0, 0.01f);
    Frames(1);
    EXPECT_NEAR(Math::Angle(a.rotation(), Math::Euler(0, 270, 0)), 0, 0.01f);
    EXPECT_NEAR(Math::Angle(b.rotation(), Math::Euler(0, 95, 0)), 0, 0.01f);
    Frames(1);
    // A full turn ends in the orientation it began with, so the earlier samples are what prove
    // that it turned.
    EXPECT_NEAR(Math::Angle(a.rotation(), glm::quat(1, 0, 0, 0)), 0, 0.01f);
}

TEST_F(TransformTweenTest, IncrementalRotationKeepsTurning) {
    Transform& t = NewTransform();
    // Each loop adds another 90 degrees to where the last one ended; with restarting loops the 2.5
    // loop sample would be 45, not 225.
    Tween::LocalRotate(t, {0, 90, 0}, 0.5f).SetEase(Ease::Linear).SetLoops(3, LoopType::Incremental);
    Frames(5); // 2.5 loops: 225 degrees
    EXPECT_NEAR(Math::Angle(t.localRotation(), Math::Euler(0, 225, 0)), 0, 0.01f);
    Frames(1);
    EXPECT_NEAR(Math::Angle(t.localRotation(), Math::Euler(0, 270, 0)), 0, 0.01f);
}

TEST_F(TransformTweenTest, JumpReachesItsHeightHopsAndEndsExactlyAtTheTarget) {
    Transform& t = NewTransform();
    t.SetPosition({1, 0, -2});
    const glm::vec3 end{4.3f, 1.7f, 5.1f};
    const float power = 2.5f;
    Tween::Jump(t, end, power, 2, 1).SetEase(Ease::Linear);
    float highest = -1e9f;
    float lowestMiddle = 1e9f; // around the landing between the hops
    for (int i = 1; i <= 60; ++i) {
        scene.Frame(kFrame);
        const float p = static_cast<float>(i) / 60.0f;
        // The start height is 0, so the straight line to the target is at 1.7 * p; the hop is
        // whatever lies above it.
        const float lineY = 1.7f * p;
        const float above = t.position().y - lineY;
        EXPECT_GE(above, -1e-4f) << "below the line at frame " << i;
        highest = std::max(highest, above);
        // Two hops in 60 frames meet at frame 30, and the window leaves two frames either side.
        if (i >= 28 && i <= 32) lowestMiddle = std::min(lowestMiddle, above);
        // x and z follow the straight line.
        EXPECT_NEAR(t.position().x, 1 + 3.3f * p, 1e-4f);
    }
    EXPECT_NEAR(highest, power, 1e-3f);
    EXPECT_NEAR(lowestMiddle, 0, 1e-3f);
    scene.Frame(kFrame); // sixty sixtieths may sum to just below one
    EXPECT_EQ(t.position(), end);
}

TEST_F(TransformTweenTest, LocalJumpUsesTheParentsSpace) {
    Transform& parent = NewTransform("parent");
    parent.SetLocalPosition({0, 100, 0});
    Transform& t = scene.CreateObject("child", &parent.object())->transform();
    Tween::LocalJump(t, {2, 0, 0}, 1, 1, 1).SetEase(Ease::Linear);
    Frames(2);
    // Half way through a single hop is its peak: x = 1 and y = 0 + 1. The parent's height of 100
    // must not enter into it.
    EXPECT_TRUE(Math::Approximately(t.localPosition(), {1, 1, 0}));
    Frames(2);
    EXPECT_EQ(t.localPosition(), glm::vec3(2, 0, 0));
}

TEST_F(TransformTweenTest, PunchScaleSwingsAndReturnsExactlyToTheStart) {
    Transform& t = NewTransform();
    const glm::vec3 start{1.3f, 0.7f, 2.1f};
    t.SetLocalScale(start);
    Transform& stiff = NewTransform("stiff");
    stiff.SetLocalScale(start);
    Tween::PunchScale(t, glm::vec3(0.5f), 0.6f, 10, 1).SetEase(Ease::Linear);
    Tween::PunchScale(stiff, glm::vec3(0.5f), 0.6f, 10, 0).SetEase(Ease::Linear);
    float above = 0, below = 0, stiffBelow = 0;
    // 36 frames of a sixtieth cover the 0.6 s; the extremes are gathered on x only.
    for (int i = 0; i < 36; ++i) {
        scene.Frame(kFrame);
        above = std::max(above, t.localScale().x - start.x);
        below = std::min(below, t.localScale().x - start.x);
        stiffBelow = std::min(stiffBelow, stiff.localScale().x - start.x);
    }
    scene.Frame(kFrame);
    EXPECT_GT(above, 0.4f);        // out towards the punch
    EXPECT_LT(below, -0.2f);       // and back past the start
    EXPECT_GE(stiffBelow, -1e-6f); // no elasticity: never below it
    EXPECT_EQ(t.localScale(), start);
    EXPECT_EQ(stiff.localScale(), start);
    EXPECT_FALSE(Tween::IsTweening(t));
}

TEST_F(TransformTweenTest, PunchKilledWithCompleteIsBackAtTheStart) {
    Transform& t = NewTransform();
    Tween p = Tween::PunchScale(t, {1, 1, 1}, 1).SetLoops(3, LoopType::Incremental);
    Frames(1);
    // Guards the last check, which would pass trivially if the punch had not yet moved the scale.
    ASSERT_NE(t.localScale(), glm::vec3(1));
    // Completing skips the remaining incremental loops, and as a punch ends where it began, they
    // must add nothing to the scale.
    p.Kill(true);
    EXPECT_EQ(t.localScale(), glm::vec3(1));
}

} // namespace
} // namespace th::test
