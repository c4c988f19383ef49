/*
 * Connects a rigid body's fields and velocity calls to the Bullet body held by the collider it
 * moves. The link is `collider_`: while it leads to a Bullet rigid body, reads come from the
 * simulation, and otherwise from the pending velocities kept here. Changes that alter the kind of
 * body go through the world's Rebuild, which needs a collider that already has a world.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

namespace th {

TH_REGISTER_TYPE(Rigidbody, void)

void Rigidbody::Reflect(Fields<Rigidbody>& f) {
    f.Field("mass", &Rigidbody::mass)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag);
}

namespace {
btRigidBody* BodyOf(const Collider* c) {
    return c ? c->physicsBody()->rigid() : nullptr;
}
} // namespace

glm::vec3 Rigidbody::velocity() const {
    if (const btRigidBody* b = BodyOf(collider_)) return FromBt(b->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
    pendingVelocity_ = v;
    if (btRigidBody* b = BodyOf(collider_); b && !isKinematic) {
        b->setLinearVelocity(ToBt(v));
        // Bullet puts resting bodies to sleep and does not move them, so a new velocity needs the
        // body awake.
        b->activate(true);
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (const btRigidBody* b = BodyOf(collider_)) return FromBt(b->getAngularVelocity());
    return pendingAngular_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    pendingAngular_ = w;
    if (btRigidBody* b = BodyOf(collider_); b && !isKinematic) {
        // The factor scales each axis: (1, 2, 3) with a factor of (1, 0, 1) sets (1, 0, 3). The
        // pending value keeps the unscaled request.
        b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
        b->activate(true);
    }
}

void Rigidbody::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    if (collider_ && collider_->world_) collider_->world_->Rebuild(*collider_);
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity = use;
    if (collider_ && collider_->world_) collider_->world_->Rebuild(*collider_);
}

void Rigidbody::OnEnable() {
    // Looked up on the object because OnDisable leaves `collider_` null.
    if (Collider* c = GetComponent<Collider>(); c && c->world_) c->world_->Rebuild(*c);
}

void Rigidbody::OnDisable() {
    if (Collider* c = collider_; c && c->world_) {
        // Read before the rebuild makes the collider static, so velocity() and angularVelocity()
        // go on giving the last simulated values once `collider_` is cleared.
        if (btRigidBody* b = BodyOf(c)) {
            pendingVelocity_ = FromBt(b->getLinearVelocity());
            pendingAngular_ = FromBt(b->getAngularVelocity());
        }
        c->world_->Rebuild(*c, this); // static again
    }
    collider_ = nullptr;
}

} // namespace th
