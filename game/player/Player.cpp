#include "game/player/Player.h"

namespace th {

void Player::Reflect(Fields<Player>& f) {
    f.Field("mode", &Player::mode).Field("character", &Player::character);
}

void Player::Awake() {
    QLBehaviour::Awake();
    SetPlayer(this);
}

void Player::Start() {
    QLBehaviour::Start();
}

void Player::Update() {}

// The controllers come with the touch controls.
Joystick* Player::joystick() const {
    return nullptr;
}
ControlHandler* Player::builderController() const {
    return nullptr;
}
ScaleController* Player::scaleController() const {
    return nullptr;
}

void Player::SwitchMode(Mode value) {
    mode = value;
    _onModeChanged.Invoke(value);
}

Tween Player::TweenCurvatureSize(float) {
    return {};
}
Tween Player::TweenCurvatureOffset(float) {
    return {};
}

TH_REGISTER_TYPE(Player, QLBehaviour)

} // namespace th
