#include "game/player/Character.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "game/persistence/DataManager.h"
#include "game/player/Joystick.h"
#include "game/player/Player.h"
#include "game/resources/Harvest.h"

namespace th {

void Character::Reflect(Fields<Character>& f) {
    f.Field("_speed", &Character::_speed)
        .Field("_rotateSpeed", &Character::_rotateSpeed)
        .Field("_rb", &Character::_rb)
        .Field("_harvest", &Character::_harvest)
        .Field("_movDir", &Character::_movDir)
        .Field("_amoutMove", &Character::_amoutMove);
}

void Character::Awake() {
    QLBehaviour::Awake();
    _rb = GetComponent<Rigidbody>();
    _harvest = GetComponent<Harvest>();
    // The player is created first and has found its joystick by now.
    if (Joystick* j = PLAYER ? PLAYER->joystick() : nullptr) {
        _joystick = j;
        _onMoveToken = j->onMove().AddListener([this](glm::vec2 v, UiJoystick::e_Action action) {
            switch (action) {
            case UiJoystick::e_Action::ENDED:
                _movDir = glm::vec3(0.0f);
                break;
            // Only the stick's direction counts, not how far it is pushed.
            case UiJoystick::e_Action::EXECUTING:
                _movDir = Math::Normalize(glm::vec3(v.x, 0.0f, v.y));
                break;
            case UiJoystick::e_Action::BEGAN:
                break;
            }
        });
    } else {
        Log::Error(object().Path() + "/Character: no player with a joystick to follow");
    }
    if (DATAMANAGER)
        if (std::optional<glm::vec3> pos = DATAMANAGER->GetPosPlayer()) transform().SetPosition(*pos);
}

void Character::OnDestroy() {
    if (Joystick* j = _joystick.Get()) j->onMove().RemoveListener(_onMoveToken);
    QLBehaviour::OnDestroy();
}

float Character::Speed() const {
    return _rb ? glm::length(_rb->velocity()) : 0.0f;
}

void Character::Update() {
    _amoutMove = std::max(std::abs(_movDir.x), std::abs(_movDir.z));
}

void Character::FixedUpdate() {
    Rigidbody* rb = _rb.Get();
    if (!rb) return;
    const glm::vec3 current = rb->velocity();
    Harvest* h = _harvest.Get();
    RotateCharacter(h && h->IsHarvesting() ? h->DirResouce() : current);

    glm::vec3 v(0.0f);
    // Walking keeps the vertical speed (falling, stepping up); letting go
    // stops the character dead, vertically too.
    if (glm::length(_movDir) > 0.1f) v = Math::Normalize(_movDir) * (_speed * _amoutMove) + glm::vec3(0, current.y, 0);
    rb->SetVelocity(v);
}

void Character::RotateCharacter(glm::vec3 dir) {
    if (Math::Approximately(dir, glm::vec3(0.0f))) return;
    const glm::vec3 n = Math::Normalize(dir);
    glm::vec3 f(n.x, 0.0f, n.z);
    Transform& t = transform();
    // A resting body is never quite still in the physics: it creeps by a few
    // millionths a step, and those creep the most in the height, so their
    // heading comes out of the normalising as a whole direction. Whatever
    // moves slower than kMinHeadingSpeed sideways keeps its facing.
    if (Math::Approximately(f, glm::vec3(0.0f)) || glm::length(glm::vec2(dir.x, dir.z)) < kMinHeadingSpeed)
        f = t.forward();
    const glm::quat target = Math::LookRotation(f, Math::kUp);
    t.SetRotation(Math::Slerp(t.rotation(), target, Time::fixedDeltaTime() * _rotateSpeed));
}

void Character::OnApplicationPause(bool paused) {
    if (paused && DATAMANAGER) DATAMANAGER->SavePosPlayer(transform().position());
}

void Character::OnApplicationQuit() {
    QLBehaviour::OnApplicationQuit();
    // Closing the window after walking keeps the place as it keeps the stock
    // and the world; only a phone always pauses before it quits.
    if (DATAMANAGER) DATAMANAGER->SavePosPlayer(transform().position());
}

TH_REGISTER_TYPE(Character, QLBehaviour)

} // namespace th
