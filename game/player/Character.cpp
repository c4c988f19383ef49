#include "game/player/Character.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace th {

void Character::Reflect(Fields<Character>& f) {
    f.Field("_speed", &Character::_speed).Field("_rotateSpeed", &Character::_rotateSpeed);
}

void Character::Awake() {
    QLBehaviour::Awake();
    _rb = GetComponent<Rigidbody>();
}

float Character::Speed() const {
    return _rb ? glm::length(_rb->velocity()) : 0.0f;
}

void Character::RotateCharacter(glm::vec3) {}

void Character::Update() {}
void Character::FixedUpdate() {}
void Character::OnApplicationPause(bool) {}

TH_REGISTER_TYPE(Character, QLBehaviour)

} // namespace th
