/*
 * Checks how virtual cameras place themselves by follow offset and look-at target, and how noise
 * shakes the picture on top of that. Placement is written to the virtual camera's own transform,
 * while the shake shows only in its state and in the real camera. The tests therefore compare the
 * two to isolate the shake. The last test runs following, aiming, blending and noise together and
 * expects no allocation.
 */
#include "CameraFixture.h"
#include "tests/support/CountingAllocator.h"

namespace th::test {

using VirtualCameraTest = CameraRig;
using CameraNoiseTest = CameraRig;

TEST_F(VirtualCameraTest, FollowsWithAWorldOffsetAndLooksAtOrKeepsItsOrientation) {
    SceneObject* hero = scene.CreateObject("Hero");
    hero->transform().SetPosition({12, 0.5f, -7});
    VirtualCamera* fixed = MakeVCam("Fixed", {0, 0, 0}, {50, 0, 0});
    fixed->follow = hero;
    fixed->followOffset = {0, 20, -15};
    // This camera and Still have lower priorities than Fixed and are not live, yet following and
    // aiming must work for them too.
    VirtualCamera* looking = MakeVCam("Looking", {0, 0, 0}, {0, 0, 0}, 5);
    looking->follow = hero;
    looking->followOffset = {0, 20, -15};
    looking->lookAt = hero;
    VirtualCamera* still = MakeVCam("Still", {3, 4, 5}, {10, 20, 0}, 1);
    // The second pass runs after the hero has jumped, so it tells real following from a placement
    // done once. Fixed goes from (12, 20.5, -22) to (-4, 20, -6).
    for (int i = 0; i < 2; ++i) {
        Frames();
        SCOPED_TRACE(i);
        EXPECT_EQ(fixed->transform().position(), hero->transform().position() + glm::vec3(0, 20, -15));
        ExpectSameRotation(fixed->transform().rotation(), Math::Euler(50, 0, 0));
        EXPECT_EQ(looking->transform().position(), fixed->transform().position());
        // The view direction is the offset reversed, (0, -20, 15), which normalises to (0, -0.8,
        // 0.6).
        ExpectNear(looking->transform().forward(), Math::Normalize(glm::vec3(0, -20, 15)));
        EXPECT_EQ(still->transform().position(), glm::vec3(3, 4, 5));
        ExpectSameRotation(still->transform().rotation(), Math::Euler(10, 20, 0));
        hero->transform().SetPosition({-4, 0, 9});
    }
    // What the brain shows is the live camera's placement.
    EXPECT_EQ(CameraPosition(), fixed->transform().position());
}

TEST_F(VirtualCameraTest, LookingStraightDownKeepsItsHeading) {
    SceneObject* hero = scene.CreateObject("Hero");
    // A yaw of 90 degrees makes it face +X. Aiming straight down then runs parallel to the world's
    // up axis, which alone cannot decide the roll.
    VirtualCamera* v = MakeVCam("Top", {0, 30, 0}, {0, 90, 0});
    v->lookAt = hero;
    Frames();
    ExpectNear(v->transform().forward(), {0, -1, 0});
    // Its up is where its forward pointed before: heading +X kept.
    ExpectNear(v->transform().up(), {1, 0, 0});
}

TEST_F(VirtualCameraTest, AFollowedTargetThatIsDestroyedLeavesTheCameraWhereItWas) {
    SceneObject* hero = scene.CreateObject("Hero");
    hero->transform().SetPosition({1, 0, 1});
    VirtualCamera* v = MakeVCam("Play", {0, 0, 0});
    v->follow = hero;
    v->lookAt = hero;
    v->followOffset = {0, 10, -10};
    Frames();
    // Taken while the target still exists, as the orientation that must be kept afterwards.
    const glm::quat r = v->transform().rotation();
    // The camera still refers to the hero by both follow and lookAt, so the next frames must
    // notice that the object is gone.
    scene.DestroyImmediate(hero);
    Frames(2);
    // The last followed place: (1, 0, 1) plus the offset (0, 10, -10).
    EXPECT_EQ(v->transform().position(), glm::vec3(1, 10, -9));
    ExpectSameRotation(v->transform().rotation(), r);
}

TEST_F(CameraNoiseTest, AtRestTheCameraIsExactlyWhereItsCameraIs) {
    VirtualCamera* v = MakeVCam("Builder", {4, 35, -2}, {90, 0, 0});
    CameraNoise* n = v->object().AddComponent<CameraNoise>();
    EXPECT_EQ(v->noise(), n);
    n->frequencyGain = 3; // moving noise, but no amplitude
    for (int i = 0; i < 10; ++i) {
        Frames();
        // Exact comparison on purpose: noise without amplitude must add nothing at all, not even a
        // rounding error.
        EXPECT_EQ(v->state().position, v->transform().position());
        EXPECT_EQ(v->state().rotation, v->transform().rotation());
        EXPECT_EQ(CameraPosition(), glm::vec3(4, 35, -2));
        EXPECT_EQ(CameraRotation(), v->transform().rotation());
    }
}

TEST_F(CameraNoiseTest, GainsMakeItShakeAndScaleTheShake) {
    VirtualCamera* v = MakeVCam("Builder", {4, 35, -2}, {90, 0, 0});
    CameraNoise* n = v->object().AddComponent<CameraNoise>();
    n->amplitudeGain = 0.5f;
    n->frequencyGain = 1;
    glm::vec3 last = v->transform().position();
    int moved = 0;
    float largest = 0;
    for (int i = 0; i < 20; ++i) {
        Frames(1, 0.05f);
        const glm::vec3 p = CameraPosition();
        // Counts the frames in which the picture moved; the check after the loop lets two of the
        // twenty stand still.
        if (p != last) ++moved;
        last = p;
        const glm::vec3 off = p - v->transform().position();
        largest = std::max(largest, glm::length(off));
        // Within the profile's reach at this gain (noise stays within about 1).
        EXPECT_LE(std::abs(off.x), n->positionAmplitude.x * 0.5f * 1.1f);
        EXPECT_EQ(v->transform().position(), glm::vec3(4, 35, -2)); // the noise never builds up on the object
    }
    EXPECT_GE(moved, 18);
    EXPECT_GT(largest, 0.01f);
    EXPECT_GT(Math::Angle(CameraRotation(), v->transform().rotation()), 0.0f);

    // The amplitude gain scales the offset at the same point of the noise.
    n->frequencyGain = 0;
    // With the frequency gain at zero the phase stands still, so this frame and the next read the
    // same noise. Only the gain differs, and going from 0.5 to 1 must double the offset.
    Frames(1, 0.05f);
    const glm::vec3 half = CameraPosition() - v->transform().position();
    n->amplitudeGain = 1;
    Frames(1, 0.05f);
    ExpectNear(CameraPosition() - v->transform().position(), half * 2.0f, 1e-4f);
}

TEST_F(CameraNoiseTest, FrequencyGainSetsHowFastTheNoiseMoves) {
    VirtualCamera* v = MakeVCam("Builder", {0, 0, 0});
    CameraNoise* n = v->object().AddComponent<CameraNoise>();
    n->frequency = 10;
    n->frequencyGain = 2;
    Frames(1, 0.25f);
    // The phase advances by time * frequency * gain: 0.25 * 10 * 2 = 5.
    EXPECT_FLOAT_EQ(n->phase(), 5.0f);
    Time::SetTimeScale(0); // game time: a paused game does not shake on
    Frames(4, 0.25f);
    EXPECT_FLOAT_EQ(n->phase(), 5.0f);
    Time::SetTimeScale(1);
    n->frequencyGain = 0;
    Frames(4, 0.25f);
    EXPECT_FLOAT_EQ(n->phase(), 5.0f);
    // Hours of play stay inside one period of the noise.
    n->frequencyGain = 1000;
    // Ten seconds at 10 * 1000 would carry the phase to about 100005 if it were not wrapped.
    Frames(40, 0.25f);
    EXPECT_GE(n->phase(), 0.0f);
    EXPECT_LT(n->phase(), 256.0f);
}

TEST_F(VirtualCameraTest, PlacingTheCamerasAllocatesNothingPerFrame) {
    SceneObject* hero = scene.CreateObject("Hero");
    VirtualCamera* play = MakeVCam("Play", {0, 0, 0});
    play->follow = hero;
    play->lookAt = hero;
    play->followOffset = {0, 20, -15};
    // Starts disabled, so that its switching on and off falls inside the counted frames.
    VirtualCamera* builder = MakeVCam("Builder", {0, 35, 0}, {90, 0, 0}, 10, 60, false);
    builder->object().AddComponent<CameraNoise>()->amplitudeGain = 1;
    // Lets first-time allocations happen before the counting starts.
    Frames(2, 0.05f);
    std::size_t count = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 60; ++i) {
            hero->transform().Translate({0.1f, 0, 0});
            // Ten frames of 0.05 s pass before Builder is disabled again, so its one-second blend
            // is interrupted half way. The way back takes twenty more frames, and the rest run
            // without a blend.
            if (i == 10) builder->SetEnabled(true);
            if (i == 20) builder->SetEnabled(false);
            scene.Frame(0.05f);
        }
        // Read before the counter goes out of scope, which keeps the expectation below out of the
        // measured part.
        count = counter.count();
    }
    EXPECT_EQ(count, 0u);
}

} // namespace th::test
