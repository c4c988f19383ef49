/*
 * Checks what a mode switch does to the player's controllers, the active camera and the world
 * bend. The controllers and the builder camera change inside SwitchMode, before its event reaches
 * listeners, while the bend follows over the brain's blend time and needs frames to move. Flags
 * can therefore be asserted right after a switch, but the tests run frames before reading the bend
 * or the brain's active camera.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"

#include "game/resources/RESGenerator.h"
#include "tests/game/player/PlayerFixture.h"

namespace th {
namespace {

using Mode = Player::Mode;

class PlayerTest : public test::PlayerFixture {
protected:
    // What a listener of onModeChanged sees when it is called.
    struct Seen {
        Mode event, mode;
        bool joystick, builder, scale, builderCam;
    };
    // Takes a snapshot during the event, since reading afterwards could not tell whether the
    // switch came before or after it. Needs a build with the builder controller, whose pointer is
    // read here.
    void Listen() {
        player->onModeChanged().AddListener([this](Mode m) {
            seen.push_back(
                {m, player->mode, joystick->enabled(), builder->enabled(), scale->enabled(), vCamBuilder->enabled()});
        });
    }
    std::vector<Seen> seen;
};

TEST_F(PlayerTest, AFreshPlayerIsInBaseWithOnlyTheJoystickOn) {
    BuildPlayer();
    Frames(2);
    EXPECT_EQ(QLBehaviour::PLAYER.Get(), player);
    EXPECT_EQ(player->mode, Mode::Base);
    EXPECT_EQ(player->joystick(), joystick);
    EXPECT_EQ(player->builderController(), builder) << "the third controller is the builder's";
    EXPECT_EQ(player->scaleController(), scale);
    EXPECT_TRUE(joystick->enabled());
    EXPECT_FALSE(builder->enabled());
    EXPECT_FALSE(scale->enabled());
    EXPECT_FALSE(vCamBuilder->enabled());
    EXPECT_EQ(brain->activeVirtualCamera(), vCam);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 3.5f) << "nothing tweened the bend";
    // Gathers fly to the character.
    EXPECT_EQ(RESGenerator::HarvestTarget(), &character->object());
}

// Each row is a switch from the state the previous rows left; listeners see
// everything already switched, a switch into the current mode included.
TEST_F(PlayerTest, TheModeTableAndWhatListenersSee) {
    BuildPlayer();
    Frames(2);
    Listen();
    struct Row {
        Mode to;
        bool joystick, controllers;
    };
    // Build, Build, Base, Base, Build: covers both changes and both repeats, each repeat having to
    // leave the flags as they were.
    for (const Row& r : {Row{Mode::Build, false, true}, Row{Mode::Build, false, true}, Row{Mode::Base, true, false},
                         Row{Mode::Base, true, false}, Row{Mode::Build, false, true}}) {
        seen.clear();
        player->SwitchMode(r.to);
        ASSERT_EQ(seen.size(), 1u) << "the event fires once per switch, into the current mode too";
        const Seen& s = seen[0];
        EXPECT_EQ(s.event, r.to);
        EXPECT_EQ(s.mode, r.to);
        EXPECT_EQ(s.joystick, r.joystick);
        EXPECT_EQ(s.builder, r.controllers);
        EXPECT_EQ(s.scale, r.controllers);
        EXPECT_EQ(s.builderCam, r.controllers) << "the camera was told before the event";
        Frames(2);
        EXPECT_EQ(brain->activeVirtualCamera(), r.to == Mode::Build ? vCamBuilder : vCam);
    }
}

TEST_F(PlayerTest, TheBendFlattensInBuildAndComesBackToTheStartValuesOverTheBlend) {
    BuildPlayer();
    Frames(2);
    // Values changed after the start are not the base: the start's are.
    bend->curvatureSize = 6.0f;
    // Build must start from these current values (at half the blend 6 to 0 passes 3, and 4 to 0
    // passes 2), while the return to Base must ignore them and end at 3.5 and 10.
    bend->curvatureOffset = 4.0f;
    player->SwitchMode(Mode::Build);
    Seconds(kBlend * 0.5f);
    // Linear: half the way at half the blend.
    EXPECT_NEAR(bend->curvatureSize, 3.0f, 0.15f);
    EXPECT_NEAR(bend->curvatureOffset, 2.0f, 0.1f);
    // The extra 0.05 s carries the tween past its end, so the exact comparisons below see the
    // final value, not the last step before it.
    Seconds(kBlend * 0.5f + 0.05f);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 0.0f);
    EXPECT_FLOAT_EQ(bend->curvatureOffset, 0.0f);
    player->SwitchMode(Mode::Base);
    Seconds(kBlend + 0.05f);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 3.5f);
    EXPECT_FLOAT_EQ(bend->curvatureOffset, 10.0f);
}

TEST_F(PlayerTest, ASwitchBackMidBlendRestartsFromWhereTheBendIsOverTheFullBlend) {
    BuildPlayer();
    Frames(2);
    player->SwitchMode(Mode::Build);
    Seconds(kBlend * 0.5f);
    const float size = bend->curvatureSize, offset = bend->curvatureOffset;
    // Half of 3.5 is 1.75; the bounds make sure the tween really is midway before it is reversed.
    ASSERT_GT(size, 1.0f);
    ASSERT_LT(size, 2.5f);
    player->SwitchMode(Mode::Base);
    Frames(1);
    EXPECT_NEAR(bend->curvatureSize, size, 0.1f) << "no jump: the old tween stopped where it was";
    Seconds(kBlend * 0.5f);
    // From about 1.75 the halfway value is 2.625. Had the return used only the half blend left, it
    // would already be at 3.5.
    EXPECT_NEAR(bend->curvatureSize, size + (3.5f - size) * 0.5f, 0.1f);
    EXPECT_NEAR(bend->curvatureOffset, offset + (10.0f - offset) * 0.5f, 0.25f);
    Seconds(kBlend * 0.5f + 0.05f);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 3.5f);

    // A switch into Base while in Base still restarts the tweens.
    bend->curvatureSize = 1.0f;
    player->SwitchMode(Mode::Base);
    Seconds(kBlend + 0.05f);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 3.5f);
}

TEST_F(PlayerTest, ACutBlendBendsAtOnce) {
    BuildPlayer();
    Frames(2);
    // The blend time is still kBlend; the style alone has to make the bend arrive within one
    // frame.
    brain->defaultBlend.style = CameraBlendDefinition::Style::Cut;
    player->SwitchMode(Mode::Build);
    Frames(1);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 0.0f);
    EXPECT_FLOAT_EQ(bend->curvatureOffset, 0.0f);
    player->SwitchMode(Mode::Base);
    Frames(1);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 3.5f);
    EXPECT_FLOAT_EQ(bend->curvatureOffset, 10.0f);
}

TEST_F(PlayerTest, TheTweensWriteTheControllerTheGameHoldsAtEachStep) {
    BuildPlayer();
    Frames(2);
    player->SwitchMode(Mode::Build);
    Seconds(kBlend * 0.5f);
    const float left = bend->curvatureSize;
    auto* other = scene().CreateObject("OtherBend")->AddComponent<CurvedWorldController>();
    other->curvatureSize = 2.0f;
    game->curvedWorldController = other;
    // The tween begun on `bend` finishes on `other`: the target is 0, and the 2 set above must not
    // survive.
    Seconds(kBlend * 0.5f + 0.05f);
    EXPECT_FLOAT_EQ(bend->curvatureSize, left) << "the old controller is left alone";
    EXPECT_FLOAT_EQ(other->curvatureSize, 0.0f);
}

TEST_F(PlayerTest, SpaceTogglesTheMode) {
    BuildPlayer();
    Frames(2);
    Listen();
    for (Mode expected : {Mode::Build, Mode::Base, Mode::Build}) {
        Input::KeyDown(Key::Space);
        Frames(3); // held: one switch
        Input::KeyUp(Key::Space);
        // A frame with the key up, so that the next KeyDown counts as a new press.
        Frame();
        EXPECT_EQ(player->mode, expected);
    }
    EXPECT_EQ(seen.size(), 3u) << "one switch per key press, not per frame held";
}

TEST_F(PlayerTest, WithoutABuilderControllerTheOtherStepsStillRun) {
    BuildPlayer(/*withBuilder=*/false);
    Frames(2);
    EXPECT_EQ(player->builderController(), nullptr) << "neither the joystick nor the pinch stands in for it";
    player->SwitchMode(Mode::Build);
    // No frame runs between the switch and these checks: the flags must change within the call
    // itself.
    EXPECT_FALSE(joystick->enabled());
    EXPECT_TRUE(scale->enabled());
    EXPECT_TRUE(vCamBuilder->enabled());
    player->SwitchMode(Mode::Base);
    EXPECT_TRUE(joystick->enabled());
    EXPECT_FALSE(scale->enabled());
}

TEST_F(PlayerTest, ASceneWithoutTheBendSaysSoAndTheModesStillSwitch) {
    // Created before the frames in which the player starts, or the error would be logged
    // uncaptured.
    LogCapture log;
    BuildPlayer();
    game->curvedWorldController = nullptr; // before the player starts
    Frames(2);
    EXPECT_TRUE(
        log.Contains("Player/Player: the game has no world-bending controller; the bend stays flat", LogLevel::Error));
    player->SwitchMode(Mode::Build);
    Seconds(kBlend + 0.05f);
    EXPECT_EQ(brain->activeVirtualCamera(), vCamBuilder);
    EXPECT_FLOAT_EQ(bend->curvatureSize, 3.5f) << "a controller the game does not hold is left alone";
}

} // namespace
} // namespace th
