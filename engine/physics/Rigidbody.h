#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

class Collider;

// Makes the collider on its own object move: dynamic (pushed by gravity, its
// velocity and contacts; written back to the transform after every physics
// step) or kinematic (moved by its transform only, pushing dynamic bodies).
// An object with colliders and no rigid body is static. Without a collider
// on its object a rigid body has nothing to move.
class Rigidbody final : public Component {
public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    float drag = 0.0f; // linear damping, 0..1 per second
    float angularDrag = 0.05f;

    static void Reflect(Fields<Rigidbody>& f);

    // World-space velocity, units per second.
    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const; // radians per second
    void SetAngularVelocity(const glm::vec3& w);
    // Set the field and apply it at once (a field set directly takes effect
    // at the next fixed step, as do mass, drag and the freeze flags).
    void SetKinematic(bool kinematic);
    void SetUseGravity(bool use);

    Collider* collider() const { return collider_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend struct ColliderBody;
    Collider* collider_ = nullptr; // the collider it moves, while both are enabled
    glm::vec3 pendingVelocity_{0};
    glm::vec3 pendingAngular_{0};
    std::uint32_t appliedFlags_ = 0; // the fields as last applied to the body
    float appliedMass_ = 0;
    float appliedDrag_ = -1, appliedAngularDrag_ = -1;
};

} // namespace th
