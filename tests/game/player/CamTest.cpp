/*
 * Exercises Cam's two jobs, switching to the builder camera and shaking the live one, on the
 * CamRig scene. Camera switches and noise gains are checked right after the call, since they apply
 * at once, while the main camera's own position needs a frame to follow. Time moves in 0.05 s
 * frames, so Seconds(0.1f) is two of them, and the waits are chosen to fall clearly before or
 * after a shake's end.
 */
#include "CamFixture.h"

namespace th::test {

namespace {
void ExpectGains(const CameraNoise* n, float amplitude, float frequency) {
    EXPECT_EQ(n->amplitudeGain, amplitude);
    EXPECT_EQ(n->frequencyGain, frequency);
}
} // namespace

TEST_F(CamRig, StartsOnThePlayCameraWithTheBuilderCameraOff) {
    EXPECT_EQ(QLBehaviour::CAM.Get(), rig);
    EXPECT_EQ(rig->brain(), brain);
    EXPECT_FALSE(builder->enabled()); // although it outranks the play camera
    EXPECT_EQ(brain->activeVirtualCamera(), play);
    Frames();
    // The character at (12, 0.5, -7) plus the follow offset (0, 20, -15).
    EXPECT_EQ(camera->transform().position(), glm::vec3(12, 20.5f, -22));
    EXPECT_FALSE(brain->isBlending());
}

TEST_F(CamRig, TheBuilderCameraComesIn35AboveTheCharacterAndLeavesWhereItIs) {
    Frames();
    rig->SetBuilderCam(true);
    EXPECT_TRUE(builder->enabled());
    EXPECT_EQ(brain->activeVirtualCamera(), builder);
    EXPECT_EQ(builder->transform().position(), glm::vec3(12, 35, -7));
    Frames();
    EXPECT_TRUE(brain->isBlending());
    // With the frame above this makes 1.05 s, past the 1 s blend, so the position can be compared
    // exactly.
    Seconds(1);
    EXPECT_EQ(camera->transform().position(), glm::vec3(12, 35, -7));

    builder->transform().SetPosition({14, 28, -3}); // pinched and dragged
    rig->SetBuilderCam(false);
    EXPECT_FALSE(builder->enabled());
    EXPECT_EQ(brain->activeVirtualCamera(), play);
    // A frame runs first, to show that nothing moves the builder camera once it is off.
    Frames();
    EXPECT_EQ(builder->transform().position(), glm::vec3(14, 28, -3));

    // The next build starts at 35 again, over wherever the character went.
    character->transform().SetPosition({-3, 2, 4});
    rig->SetBuilderCam(true);
    EXPECT_EQ(builder->transform().position(), glm::vec3(-3, 35, 4));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(CamRig, AShakeHoldsItsGainsForItsGameTimeThenStopsAtOnce) {
    Frames();
    rig->Shake(0.5f, 1, 0.15f);
    ExpectGains(playNoise, 0.5f, 1);
    EXPECT_NE(rig->shakeRoutine(), 0u);
    Seconds(0.1f);
    ExpectGains(playNoise, 0.5f, 1);
    EXPECT_NE(camera->transform().position(), glm::vec3(12, 20.5f, -22)); // it really shakes
    Seconds(0.1f);
    ExpectGains(playNoise, 0, 0);
    EXPECT_EQ(rig->shakeRoutine(), 0u);
    // The gains are already zero, but the camera keeps its last shaken position until a frame
    // places it again.
    Frames();
    EXPECT_EQ(camera->transform().position(), glm::vec3(12, 20.5f, -22));
    ExpectGains(builderNoise, 0, 0);
}

TEST_F(CamRig, ASecondShakeReplacesTheFirst) {
    rig->SetBuilderCam(true);
    Frames();
    rig->Shake(0.5f, 1, 0.15f);
    Seconds(0.1f);
    rig->Shake(0.35f, 2, 0.15f);
    ExpectGains(builderNoise, 0.35f, 2);
    // 0.2 s after the first shake began and 0.1 s after the second: the first one's end at 0.15 s
    // must not clear the new gains. The next wait reaches 0.2 s of the second and ends it.
    Seconds(0.1f); // past the first shake's end
    ExpectGains(builderNoise, 0.35f, 2);
    Seconds(0.1f);
    ExpectGains(builderNoise, 0, 0);
    EXPECT_EQ(rig->shakeRoutine(), 0u);
}

TEST_F(CamRig, AShakeCutShortOnAnotherCameraStopsThatCameraToo) {
    rig->Shake(0.5f, 1, 1);
    ExpectGains(playNoise, 0.5f, 1);
    rig->SetBuilderCam(true);
    // The first shake still has its full second to run on the play camera. Replacing it must zero
    // that camera's gains here, as its own ending no longer comes.
    rig->Shake(0.35f, 1, 0.15f);
    ExpectGains(builderNoise, 0.35f, 1);
    ExpectGains(playNoise, 0, 0);
    Seconds(2);
    ExpectGains(builderNoise, 0, 0);
    ExpectGains(playNoise, 0, 0);
}

TEST_F(CamRig, AShakeWaitsGameTime) {
    Frames();
    Time::SetTimeScale(0); // an advert is up
    rig->Shake(0.5f, 1, 0.15f);
    // A hundred frames pass, yet game time stands still and the shake does not run down.
    Seconds(5);
    ExpectGains(playNoise, 0.5f, 1);
    Time::SetTimeScale(1);
    Seconds(0.2f);
    ExpectGains(playNoise, 0, 0);
}

TEST_F(CamRig, AShakeWithNothingToShakeSaysSoAndHoldsNoHandle) {
    scene->DestroyImmediate(playNoise);
    rig->Shake(0.5f, 1, 0.15f);
    EXPECT_TRUE(log.Contains("Cam: the live camera Cam/vCam has no CameraNoise to shake", LogLevel::Error));
    EXPECT_EQ(rig->shakeRoutine(), 0u);
    // The builder camera is already off, so this leaves no live camera at all.
    play->SetEnabled(false);
    log.Clear();
    rig->Shake(0.5f, 1, 0.15f);
    EXPECT_TRUE(log.Contains("Cam: no live virtual camera to shake", LogLevel::Error));
    Frames(); // and nothing breaks
}

TEST_F(CamRig, BuilderCameraWithoutACharacterIsReported) {
    player->character = {};
    rig->SetBuilderCam(true);
    EXPECT_TRUE(log.Contains("Cam: no PLAYER character to place the builder camera over", LogLevel::Error));
    EXPECT_TRUE(builder->enabled());
    // The switch still happens, and the camera stays where the rig built it.
    EXPECT_EQ(builder->transform().position(), glm::vec3(0, 35, 0));
}

} // namespace th::test
