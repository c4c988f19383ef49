/*
 * Switches the game between walking and building. Awake publishes the player and collects its
 * controllers, and Start records the world's resting bend. SwitchMode, called by the space key in
 * Update or from outside, then enables the matching controllers, moves the camera rig and tweens
 * the bend toward flat or back to the recorded values. Listeners hear of the change last, when the
 * controllers are already switched and the tweens created.
 */
#include "game/player/Player.h"

#include "engine/camera/CameraBrain.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/CurvedWorldController.h"
#include "game/building/BuilderController.h"
#include "game/core/Game.h"
#include "game/player/Cam.h"
#include "game/player/ControlHandler.h"
#include "game/player/Joystick.h"
#include "game/player/ScaleController.h"
#include "game/resources/RESGenerator.h"

namespace th {

void Player::Reflect(Fields<Player>& f) {
    f.Enum<Mode>({{"Base", Mode::Base}, {"Build", Mode::Build}});
    f.Field("mode", &Player::mode)
        .Field("character", &Player::character)
        .Field("_baseCurvatureSize", &Player::_baseCurvatureSize)
        .Field("_baseCurvatureOffset", &Player::_baseCurvatureOffset);
}

Joystick* Player::joystick() const {
    return _joystick.Get();
}
BuilderController* Player::builderController() const {
    return _builderController.Get();
}
ScaleController* Player::scaleController() const {
    return _scaleController.Get();
}

void Player::Awake() {
    QLBehaviour::Awake();
    SetPlayer(this);
    // Gathered pickups fly to the player's character.
    RESGenerator::SetCharacterLookup([]() -> SceneObject* {
        // Looks PLAYER up at each call instead of capturing this player, so the lookup gives null
        // when there is no player or no character.
        Character* c = PLAYER ? PLAYER->character.Get() : nullptr;
        return c ? &c->object() : nullptr;
    });
    // Character::Awake fetches the joystick through PLAYER, so both SetPlayer and this lookup must
    // come before the character's creation.
    _joystick = GetComponent<Joystick>();
    _builderController = GetComponent<BuilderController>();
    _scaleController = GetComponent<ScaleController>();
    // Both controllers serve building only and stay off until SwitchMode enables them.
    if (BuilderController* b = _builderController.Get()) b->SetEnabled(false);
    if (ScaleController* s = _scaleController.Get()) s->SetEnabled(false);
}

void Player::Start() {
    QLBehaviour::Start();
    CurvedWorldController* bend = GAME ? GAME->curvedWorldController.Get() : nullptr;
    if (!bend) {
        Log::Error(object().Path() + "/Player: the game has no world-bending controller; the bend stays flat");
        return;
    }
    // These are the values a return to Base tweens back to, so they must be read before anything
    // flattens the bend. When the controller is missing, the fields keep what they held.
    _baseCurvatureOffset = bend->curvatureOffset;
    _baseCurvatureSize = bend->curvatureSize;
}

void Player::Update() {
    if (Input::GetKeyDown(Key::Space)) SwitchMode(mode == Mode::Build ? Mode::Base : Mode::Build);
}

void Player::SwitchMode(Mode value) {
    mode = value;
    const bool build = value == Mode::Build;
    // The joystick is the inverse of the two builder controllers. Disabling it in mid-drag also
    // hides its base, through Joystick::OnDisable.
    if (Joystick* j = _joystick.Get()) j->SetEnabled(!build);
    if (BuilderController* b = _builderController.Get()) b->SetEnabled(build);
    if (ScaleController* s = _scaleController.Get()) s->SetEnabled(build);
    if (CAM)
        CAM->SetBuilderCam(build);
    else
        Log::Error(object().Path() + "/Player: no camera rig (CAM) to switch to the builder camera");
    // Stops a blend still under way, since an old and a new tween would otherwise both write the
    // same curvature.
    _tweenSize.Kill(false);
    _tweenOffset.Kill(false);
    // Zero is the flat target for Build; the Base branch replaces it with the recorded offset.
    float offset = 0.0f;
    if (build) {
        _tweenSize = TweenCurvatureSize(0.0f);
    } else {
        // Leaving the builder abandons whatever was being placed.
        if (BuilderController* b = _builderController.Get()) b->Cancel();
        // A switch back in mid-blend does not jump: with a recorded size of 8 and the bend now at
        // 3, the tween runs from 3 to 8.
        _tweenSize = TweenCurvatureSize(_baseCurvatureSize);
        offset = _baseCurvatureOffset;
    }
    _tweenOffset = TweenCurvatureOffset(offset);
    _onModeChanged.Invoke(value);
}

namespace {

// The bend is reached through GAME at every step: whatever controller the game
// holds then is the one tweened.
CurvedWorldController* Bend() {
    // Null without a game or a controller; the tweens then read 0 and write nothing.
    return QLBehaviour::GAME ? QLBehaviour::GAME->curvedWorldController.Get() : nullptr;
}

// Taking the brain's duration keeps the bend in step with a default camera blend. Without a rig or
// a brain it is 0, which leaves the tween no time to spread the change over.
float BlendDuration() {
    CameraBrain* brain = QLBehaviour::CAM ? QLBehaviour::CAM->brain() : nullptr;
    return brain ? brain->defaultBlendDuration() : 0.0f;
}

} // namespace

Tween Player::TweenCurvatureSize(float size) {
    return Tween::To(
               this,
               [] {
                   CurvedWorldController* b = Bend();
                   return b ? b->curvatureSize : 0.0f;
               },
               [](float v) {
                   if (CurvedWorldController* b = Bend()) b->curvatureSize = v;
               },
               size, BlendDuration())
        .SetEase(Ease::Linear);
}

// Works as the size tween does, on the offset. SwitchMode starts the two together with the same
// duration and easing, so size and offset change in proportion.
Tween Player::TweenCurvatureOffset(float offset) {
    return Tween::To(
               this,
               [] {
                   CurvedWorldController* b = Bend();
                   return b ? b->curvatureOffset : 0.0f;
               },
               [](float v) {
                   if (CurvedWorldController* b = Bend()) b->curvatureOffset = v;
               },
               offset, BlendDuration())
        .SetEase(Ease::Linear);
}

TH_REGISTER_TYPE(Player, QLBehaviour)

} // namespace th
