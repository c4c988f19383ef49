#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Geometry.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

class Mesh;
class PhysicsWorld;
class Rigidbody;
struct ColliderBody;

// A shape in the physics world, placed by its object's transform (scale
// included) and offset by `center` in the object's space. Enabled colliders
// on active objects are in the world; disabling one, deactivating its object
// or destroying it takes it out. A trigger is seen by queries (as the project
// setting says) but pushes nothing. Changes of the fields, the transform or
// the object's layer reach the simulation at the next fixed step; queries
// read the fields as they are.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;
    glm::vec3 center{0};

    static void Reflect(Fields<Collider>& f);

    // The rigid body that moves this collider (one on the same object), or
    // nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    // The world-space box around the shape (as of the last sync or query).
    Bounds bounds() const;
    // The order colliders were made in; overlap queries list hits by it.
    std::uint64_t creationOrder() const { return creationOrder_; }
    // The engine's side of it (engine/physics only).
    ColliderBody* physicsBody() const { return body_.get(); }

protected:
    Collider();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Physics;
    friend class Rigidbody;
    friend struct ColliderBody;
    // The shape's size as the fields give it now; the world rebuilds the shape
    // when they differ from those it was built from.
    virtual void ShapeParams(glm::vec4& a, glm::vec4& b) const = 0;

    std::uint64_t creationOrder_;
    std::unique_ptr<ColliderBody> body_;
    PhysicsWorld* world_ = nullptr;
    std::uint32_t liveIndex_ = 0xFFFFFFFFu; // place in the world's list
};

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1};
    static void Reflect(Fields<BoxCollider>& f);

private:
    void ShapeParams(glm::vec4& a, glm::vec4& b) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    static void Reflect(Fields<SphereCollider>& f);

private:
    void ShapeParams(glm::vec4& a, glm::vec4& b) const override;
};

// Upright along the object's Y: `height` is the whole length, caps included
// (at least 2 x radius).
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    static void Reflect(Fields<CapsuleCollider>& f);

private:
    void ShapeParams(glm::vec4& a, glm::vec4& b) const override;
};

// The triangles of `sharedMesh`, or when none is given, of the mesh drawn by
// the MeshRenderer on the same object (the island's height field). Static:
// for ground and buildings; a mesh whose triangles change is rebuilt at the
// next fixed step after its Apply.
class MeshCollider final : public Collider {
public:
    Ref<Mesh> sharedMesh;
    static void Reflect(Fields<MeshCollider>& f);

    // The mesh used: sharedMesh, else the renderer's.
    const Mesh* mesh() const;

private:
    void ShapeParams(glm::vec4& a, glm::vec4& b) const override;
};

} // namespace th
