#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/Scene.h"

namespace th {

class Collider;
class Rigidbody;
struct BulletWorld;
struct ColliderBody;

// The physics world of one scene, stepped after each fixed step's
// FixedUpdates: the transforms of colliders whose objects moved (their
// transform's version changed), changed layer or changed shape are pushed
// into the world, the world steps by the fixed step, and dynamic bodies are
// written back to their transforms. Colliders that did not move cost one
// comparison each. Added to a scene on its first collider, or at set-up.
class PhysicsWorld final : public SceneSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The scene's world, added when it has none yet.
    static PhysicsWorld& Of(Scene& scene);
    // The current scene's world; nullptr when there is no scene or it has none.
    static PhysicsWorld* Current();

    void FixedStep() override;
    // Pushes every moved or changed collider into the world (FixedStep does
    // this first; call it to have queries see moves before the next step).
    void Sync();
    void Step(float seconds);

    // Builds the colliders enabled since the last step or query (their fields
    // are usually set right after they are added); queries call it first.
    void FlushPending();

    std::size_t colliderCount() const { return live_.size(); }
    BulletWorld& bullet() { return *bullet_; }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class Physics;
    void Add(Collider& c);
    void Remove(Collider& c);
    void TakeOutOfWorld(ColliderBody& b);
    // The shape or the kind of body changed; `leaving` is a rigid body on its
    // way out that no longer counts.
    void Rebuild(Collider& c, const Rigidbody* leaving = nullptr);
    void WriteBack();
    void Reinsert(ColliderBody& b); // the layer or the collision matrix changed

    std::unique_ptr<BulletWorld> bullet_;
    std::vector<Collider*> live_;    // enabled colliders, any order
    std::vector<Collider*> dynamic_; // those moved by a dynamic rigid body
    std::vector<Collider*> pending_; // enabled, not built yet
    std::uint64_t settingsVersion_ = 0;
    int moving_ = 0; // dynamic and kinematic bodies in the world
};

} // namespace th
