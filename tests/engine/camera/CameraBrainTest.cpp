/*
 * Checks which virtual camera the brain picks and how the real camera gets from one to the next.
 * The tests make or toggle virtual cameras through the rig, step the scene by quarter seconds and
 * compare the camera's pose and field of view with values worked out by hand. With the rig's
 * one-second blend, the fourth frame after a switch is the one that lands on the new camera. A
 * first frame with a single virtual camera comes before most switches, because a blend needs a
 * shown pose to start from.
 */
#include <cmath>

#include "CameraFixture.h"
#include "engine/data/Assets.h"

namespace th::test {

namespace {
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}
} // namespace

using CameraLive = CameraRig;
using CameraBlend = CameraRig;

// No frame is run here: the brain's choice has to follow each change of state at once.
TEST_F(CameraLive, HighestPriorityEnabledThenTheLatestEnabledAmongEquals) {
    VirtualCamera* low = MakeVCam("Low", {0, 0, 0}, {}, 5);
    VirtualCamera* a = MakeVCam("A", {1, 0, 0}, {}, 10);
    VirtualCamera* b = MakeVCam("B", {2, 0, 0}, {}, 10);
    EXPECT_EQ(brain->activeVirtualCamera(), b); // equal priority: enabled last
    // Switching off and on again renews the place in the order, so a now counts as later than b.
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(brain->activeVirtualCamera(), a);
    a->SetEnabled(false);
    b->object().SetActive(false); // leaving the hierarchy counts as disabling
    EXPECT_EQ(brain->activeVirtualCamera(), low);
    // Made disabled, so that the order of enabling below is set by the test and not by creation.
    VirtualCamera* high = MakeVCam("High", {3, 0, 0}, {}, 11, 60, false);
    a->SetEnabled(true);
    high->SetEnabled(true);
    a->SetEnabled(false);
    a->SetEnabled(true); // more recent, but outranked
    EXPECT_EQ(brain->activeVirtualCamera(), high);
    high->SetEnabled(false);
    low->SetEnabled(false);
    a->SetEnabled(false);
    EXPECT_EQ(brain->activeVirtualCamera(), nullptr);
}

TEST_F(CameraLive, NoLiveCameraLeavesTheCameraWhereItIs) {
    // With no virtual camera in the scene the brain must not write a pose, so the rig's starting
    // position survives both frames.
    Frames(2);
    EXPECT_EQ(CameraPosition(), glm::vec3(100, 100, 100));
    // The first live camera is shown at once: there is nothing to blend from.
    MakeVCam("Play", {0, 20, -15}, {50, 0, 0}, 10, 45);
    Frames();
    EXPECT_EQ(CameraPosition(), glm::vec3(0, 20, -15));
    ExpectSameRotation(CameraRotation(), Math::Euler(50, 0, 0));
    EXPECT_EQ(camera->fieldOfView, 45);
    EXPECT_FALSE(brain->isBlending());
}

TEST_F(CameraBlend, DurationIsZeroForACutOrABadTime) {
    struct Case {
        CameraBlendDefinition::Style style;
        float time;
        float duration;
    };
    // NaN has its own row because it compares false with everything: a check for time < 0 alone
    // would let it through.
    const Case cases[] = {{CameraBlendDefinition::Style::EaseInOut, 1.5f, 1.5f},
                          {CameraBlendDefinition::Style::Cut, 1.5f, 0},
                          {CameraBlendDefinition::Style::EaseInOut, -1, 0},
                          {CameraBlendDefinition::Style::EaseInOut, std::nanf(""), 0}};
    for (const Case& c : cases) {
        brain->defaultBlend = {c.style, c.time};
        EXPECT_EQ(brain->defaultBlendDuration(), c.duration) << static_cast<int>(c.style) << " " << c.time;
    }
}

TEST_F(CameraBlend, ACutShowsTheNewCameraInTheSameFrame) {
    brain->defaultBlend.style = CameraBlendDefinition::Style::Cut;
    MakeVCam("Play", {0, 20, -15}, {50, 0, 0});
    // Shows Play first; without this frame Builder would be the first live camera and appear at
    // once whatever the style.
    Frames();
    VirtualCamera* builder = MakeVCam("Builder", {4, 35, 6}, {90, 0, 0}, 10, 40);
    Frames();
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(CameraPosition(), glm::vec3(4, 35, 6));
    ExpectSameRotation(CameraRotation(), Math::Euler(90, 0, 0));
    EXPECT_EQ(camera->fieldOfView, 40);
    // Disabling the live camera hands over to Play, and the cut style holds for that direction
    // too.
    builder->SetEnabled(false);
    Frames();
    EXPECT_EQ(CameraPosition(), glm::vec3(0, 20, -15));
}

TEST_F(CameraBlend, EasesInAndOutAndEndsExactlyOnTheNewCamera) {
    MakeVCam("Play", {0, 20, -16}, {50, 0, 0}, 10, 60);
    Frames();
    // Same priority as Play but enabled later, so it takes over and the next frame starts the
    // blend.
    MakeVCam("Builder", {8, 36, 0}, {90, 0, 0}, 10, 40);
    const glm::vec3 from{0, 20, -16}, to{8, 36, 0};
    const glm::quat rFrom = Math::Euler(50, 0, 0), rTo = Math::Euler(90, 0, 0);
    // The blend moves from the frame it starts in; a quarter of the way in
    // time is much less than a quarter of the way in space.
    const float fractions[] = {0.25f, 0.5f, 0.75f};
    // At t = 0.25 the weight is 0.15625, which puts the camera at (1.25, 22.5, -13.5) with a field
    // of view of 56.875.
    for (float t : fractions) {
        Frames();
        SCOPED_TRACE(t);
        EXPECT_TRUE(brain->isBlending());
        const float w = Smooth(t);
        ExpectNear(CameraPosition(), from + (to - from) * w);
        ExpectSameRotation(CameraRotation(), Math::Slerp(rFrom, rTo, w));
        EXPECT_NEAR(camera->fieldOfView, 60 + (40 - 60) * w, 1e-4f);
    }
    EXPECT_NEAR(Smooth(0.25f), 0.15625f, 1e-6f);
    Frames();
    EXPECT_FALSE(brain->isBlending());
    // Compared exactly: the finished blend must give the target itself, not an interpolation that
    // comes close to it.
    EXPECT_EQ(CameraPosition(), to);
    EXPECT_EQ(camera->fieldOfView, 40);
    ExpectSameRotation(CameraRotation(), rTo, 1e-3f);
}

TEST_F(CameraBlend, AnInterruptedBlendCarriesOnFromTheBlendedPose) {
    VirtualCamera* play = MakeVCam("Play", {0, 0, 0}, {}, 10, 60);
    Frames();
    VirtualCamera* builder = MakeVCam("Builder", {10, 0, 0}, {}, 10, 40);
    // The field of view is half way as well, at 50, and the way back starts from that value.
    Frames(2); // half way: smooth(0.5) = 0.5
    ExpectNear(CameraPosition(), {5, 0, 0});
    builder->SetEnabled(false);
    // Back toward the play camera from x = 5, over the full blend time.
    Frames();
    // A quarter of the way back: x is 5 - 5 * 0.15625 = 4.21875 and the field of view 51.5625.
    ExpectNear(CameraPosition(), {5 - 5 * Smooth(0.25f), 0, 0});
    EXPECT_NEAR(camera->fieldOfView, 50 + 10 * Smooth(0.25f), 1e-4f);
    EXPECT_TRUE(brain->isBlending());
    // Three of the four return frames are done now. A blend shortened to the half already covered
    // would have ended after two.
    Frames(2);
    EXPECT_TRUE(brain->isBlending()); // not half the time because it was half way
    Frames();
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(CameraPosition(), play->transform().position());
    EXPECT_EQ(camera->fieldOfView, 60);
}

TEST_F(CameraBlend, BlendsTowardACameraThatKeepsMoving) {
    MakeVCam("Builder", {0, 30, 0}, {90, 0, 0});
    Frames();
    SceneObject* hero = scene.CreateObject("Hero");
    // Priority 20 beats Builder's 10, so the blend starts in the loop's first frame.
    VirtualCamera* play = MakeVCam("Play", {0, 0, 0}, {50, 0, 0}, 20);
    play->follow = hero;
    play->followOffset = {0, 20, -15};
    // The hero moves one unit before each of the four blend frames and stands at x = 4 in the
    // last. A blend aimed at the pose the target had when it started would end at x = 1 instead.
    for (int i = 0; i < 4; ++i) {
        hero->transform().SetPosition({static_cast<float>(i + 1), 0, 0});
        Frames();
    }
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(CameraPosition(), glm::vec3(4, 20, -15));
}

TEST_F(CameraBlend, RunsOnGameTimeUnlessToldToIgnoreTheTimeScale) {
    MakeVCam("Play", {0, 0, 0});
    Frames();
    MakeVCam("Builder", {10, 0, 0});
    // One quarter of the blend is done, so there is a position between the two cameras to hold on
    // to.
    Frames();
    const glm::vec3 first = CameraPosition();
    Time::SetTimeScale(0);
    // Eight frames are two seconds of real time, enough to finish the blend twice over if it
    // ignored the scale.
    Frames(8);
    EXPECT_EQ(CameraPosition(), first);
    EXPECT_TRUE(brain->isBlending());
    // The blend picks up where it stood: the three quarters left take exactly three frames, still
    // at time scale 0.
    brain->ignoreTimeScale = true;
    Frames(3);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(CameraPosition(), glm::vec3(10, 0, 0));
}

TEST_F(CameraBlend, TheCameraSystemComesWithTheFirstCameraAndPlacesBeforePreRender) {
    // A separate scene, since the rig's own has had a brain since SetUp.
    Scene other;
    EXPECT_EQ(other.GetSystem<CameraSystem>(), nullptr);
    other.CreateObject("Brain")->AddComponent<CameraBrain>();
    EXPECT_NE(other.GetSystem<CameraSystem>(), nullptr);

    // Something moved in LateUpdate is followed in the same frame, and what
    // reads the camera in PreRender sees it placed.
    struct Mover : Component {
        SceneObject* target = nullptr;
        // Moves its target one unit along x per frame, late enough that a camera placed before
        // LateUpdate would lag by one unit.
        void LateUpdate() override { target->transform().Translate({1, 0, 0}); }
    };
    struct Reader : Component {
        Camera* camera = nullptr;
        glm::vec3 seen{0};
        // Keeps what the camera's position was at PreRender, so a later placement would show up as
        // a stale value.
        void PreRender() override { seen = camera->transform().position(); }
    };
    SceneObject* hero = scene.CreateObject("Hero");
    hero->AddComponent<Mover>()->target = hero;
    auto* reader = scene.CreateObject("Reader")->AddComponent<Reader>();
    reader->camera = camera;
    // The first live camera of this scene is shown without a blend, so the positions below are
    // pure following.
    VirtualCamera* play = MakeVCam("Play", {0, 0, 0});
    play->follow = hero;
    play->followOffset = {0, 5, 0};
    // Three moves bring the hero to x = 3; with the offset both values must be (3, 5, 0), where a
    // frame's lag would give x = 2.
    Frames(3);
    EXPECT_EQ(CameraPosition(), glm::vec3(3, 5, 0));
    EXPECT_EQ(reader->seen, glm::vec3(3, 5, 0));
}

// Loads a brain, a virtual camera and its noise from text and reads back each field the text sets.
// Object names in follow and lookAt have to resolve to the scene's objects.
TEST_F(CameraBlend, SceneFilesSetEveryField) {
    const char* text = R"({"objects": [
      {"name": "Hero", "position": [1, 0, 2]},
      {"name": "Main Camera", "components": [
        {"type": "Camera"},
        {"type": "CameraBrain", "defaultBlend": {"style": "Cut", "time": 0.5}, "ignoreTimeScale": true}]},
      {"name": "Play", "components": [
        {"type": "VirtualCamera", "priority": 12, "follow": "Hero", "followOffset": [0, 20, -15],
         "lookAt": "Hero", "fieldOfView": 45},
        {"type": "CameraNoise", "amplitudeGain": 0.5, "frequencyGain": 2, "positionAmplitude": [1, 2, 3],
         "rotationAmplitude": [4, 5, 6], "frequency": 7, "seed": 3}]}]})";
    Scene s;
    ASSERT_EQ(LoadSceneText(s, text, "cams.json"), SceneLoadResult::Loaded);
    auto* b = s.Find("Main Camera")->GetComponent<CameraBrain>();
    // The null checks are asserts because the lines after them dereference the pointer.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->defaultBlend.style, CameraBlendDefinition::Style::Cut);
    EXPECT_EQ(b->defaultBlend.time, 0.5f);
    EXPECT_TRUE(b->ignoreTimeScale);
    auto* v = s.Find("Play")->GetComponent<VirtualCamera>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->priority, 12);
    EXPECT_EQ(v->follow.Get(), s.Find("Hero"));
    EXPECT_EQ(v->lookAt.Get(), s.Find("Hero"));
    EXPECT_EQ(v->followOffset, glm::vec3(0, 20, -15));
    EXPECT_EQ(v->fieldOfView, 45);
    // The noise is reached through the virtual camera, which has to find the component loaded
    // after it on the same object.
    CameraNoise* n = v->noise();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->amplitudeGain, 0.5f);
    EXPECT_EQ(n->frequencyGain, 2);
    EXPECT_EQ(n->positionAmplitude, glm::vec3(1, 2, 3));
    EXPECT_EQ(n->rotationAmplitude, glm::vec3(4, 5, 6));
    EXPECT_EQ(n->frequency, 7);
    EXPECT_EQ(n->seed, 3);
}

} // namespace th::test
