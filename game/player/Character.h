#pragma once
#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "game/core/QLBehaviour.h"

namespace th {

class Harvest;
class Joystick;
class Rigidbody;

// Walks the player's character in the joystick's direction on the physics
// ground, turns it toward where it really moves (or toward the source it
// harvests), and stops it dead on release. Restores the saved position at
// creation and saves it when the application pauses or quits.
class Character : public QLBehaviour {
public:
    // Length of the rigid body's velocity, vertical included.
    float Speed() const;
    // Horizontal speed (units a second) below which a velocity gives no
    // heading to turn to.
    static constexpr float kMinHeadingSpeed = 0.01f;

    // One physics step's turn toward `dir`; a zero `dir`, or one without a
    // horizontal part, keeps the facing.
    void RotateCharacter(glm::vec3 dir);

    static void Reflect(Fields<Character>& f);

protected:
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    friend struct CharacterTestAccess;

    float _speed = 4.0f;
    float _rotateSpeed = 10.0f;
    Ref<Rigidbody> _rb;
    Ref<Harvest> _harvest;
    glm::vec3 _movDir{0.0f};
    float _amoutMove = 0.0f;
    // The joystick followed and the listener added to it, left at destruction.
    Ref<Joystick> _joystick;
    ListenerToken _onMoveToken = 0;
};

} // namespace th
