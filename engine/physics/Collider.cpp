/*
 * Keeps a collider's membership in its scene's physics world in step with its life, and supplies
 * the numbers that reveal a changed shape. OnEnable adds it; OnDisable, OnDestroy and the
 * destructor take it out through world_, which the world sets in Add and clears in Remove.
 * ShapeParams packs the fields into two vec4s, and PhysicsWorld::Sync rebuilds the Bullet shape
 * when they differ from those of the last build.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"

namespace th {
namespace {
// Overlap queries sort by this number, not by address, so their lists do not depend on where
// colliders lie in memory.
std::uint64_t g_nextCreationOrder = 1;
} // namespace

TH_REGISTER_TYPE(Collider, void)
TH_REGISTER_TYPE(BoxCollider, Collider)
TH_REGISTER_TYPE(SphereCollider, Collider)
TH_REGISTER_TYPE(CapsuleCollider, Collider)
TH_REGISTER_TYPE(MeshCollider, Collider)

Collider::Collider() : creationOrder_(g_nextCreationOrder++), body_(std::make_unique<ColliderBody>()) {}

// Remove clears world_, so whichever teardown path runs first does the work and the later ones
// find null.
Collider::~Collider() {
    if (world_) world_->Remove(*this);
}

void Collider::Reflect(Fields<Collider>& f) {
    f.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
}

Rigidbody* Collider::attachedRigidbody() const {
    Rigidbody* r = GetComponent<Rigidbody>();
    return r && r->isActiveAndEnabled() ? r : nullptr;
}

Bounds Collider::bounds() const {
    // Before the first build, or for a mesh without triangles, the box has no size and sits at the
    // object's position.
    if (!body_->object || !body_->shape) return {transform().position(), transform().position()};
    btVector3 lo, hi;
    body_->shape->getAabb(body_->object->getWorldTransform(), lo, hi);
    return {FromBt(lo), FromBt(hi)};
}

void Collider::OnEnable() {
    Scene* s = object().scene();
    if (!s) return;
    PhysicsWorld::Of(*s).Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Collider::OnDestroy() {
    if (world_) world_->Remove(*this);
}

void BoxCollider::Reflect(Fields<BoxCollider>& f) {
    f.Field("size", &BoxCollider::size);
}
void BoxCollider::ShapeParams(glm::vec4& a, glm::vec4& b) const {
    a = glm::vec4(center, 0);
    b = glm::vec4(size, 0);
}

void SphereCollider::Reflect(Fields<SphereCollider>& f) {
    f.Field("radius", &SphereCollider::radius);
}
void SphereCollider::ShapeParams(glm::vec4& a, glm::vec4& b) const {
    a = glm::vec4(center, 0);
    b = glm::vec4(radius, 0, 0, 0);
}

void CapsuleCollider::Reflect(Fields<CapsuleCollider>& f) {
    f.Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
}
void CapsuleCollider::ShapeParams(glm::vec4& a, glm::vec4& b) const {
    a = glm::vec4(center, 0);
    b = glm::vec4(radius, height, 0, 0);
}

void MeshCollider::Reflect(Fields<MeshCollider>& f) {
    f.Field("sharedMesh", &MeshCollider::sharedMesh);
}
const Mesh* MeshCollider::mesh() const {
    if (const Mesh* m = sharedMesh.Get()) return m;
    const MeshRenderer* r = GetComponent<MeshRenderer>();
    return r ? r->mesh.Get() : nullptr;
}
void MeshCollider::ShapeParams(glm::vec4& a, glm::vec4& b) const {
    const Mesh* m = mesh();
    // The mesh's identity and revision stand for its triangles.
    const auto id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m));
    // Without a mesh both id and revision are 0, so a mesh arriving later changes the parameters
    // and triggers the build.
    const std::uint64_t rev = m ? m->revision() : 0;
    a = glm::vec4(center, 0);
    // A float holds whole numbers exactly up to 24 bits, so the id is split: 0x00007F123456789A
    // gives 0x56789A, 0x7F1234 and 0.
    b = glm::vec4(static_cast<float>(id & 0xFFFFFFu), static_cast<float>((id >> 24) & 0xFFFFFFu),
                  static_cast<float>((id >> 48) & 0xFFFFu), static_cast<float>(rev & 0xFFFFFFu));
}

} // namespace th
