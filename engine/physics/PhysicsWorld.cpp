#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/scene/SceneObject.h"

namespace th {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

int GroupOf(int layer) {
    return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
}
int MaskOf(int layer) {
    return static_cast<int>(Settings().collides[static_cast<unsigned>(layer) & 31u]);
}

float MaxAbs(const glm::vec3& v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// The rigid body that moves `c`: one on its object, enabled on an active object.
Rigidbody* MoverOf(const Collider& c, const Rigidbody* leaving) {
    Rigidbody* r = c.GetComponent<Rigidbody>();
    if (!r || r == leaving || !r->enabled() || !r->object().activeInHierarchy()) return nullptr;
    return r;
}

std::uint32_t FlagsOf(const Rigidbody& r) {
    return (r.useGravity ? 1u : 0u) | (r.isKinematic ? 2u : 0u) | (r.freezeRotationX ? 4u : 0u) |
           (r.freezeRotationY ? 8u : 0u) | (r.freezeRotationZ ? 16u : 0u);
}

// Builds the shape for the collider's fields and its object's scale; nullptr
// when there is nothing to collide with (a mesh collider without triangles).
std::unique_ptr<btCollisionShape> MakeShape(Collider& c, ColliderBody& b, const glm::vec3& scale) {
    const glm::vec3 s = glm::abs(scale);
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        const glm::vec3 half = glm::max(glm::abs(box->size) * s * 0.5f, glm::vec3(1e-4f));
        auto shape = std::make_unique<btBoxShape>(ToBt(half));
        // A margin no wider than the box, so small boxes keep their size.
        shape->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
        return shape;
    }
    if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        return std::make_unique<btSphereShape>(std::max(std::abs(sphere->radius) * MaxAbs(s), 1e-4f));
    }
    if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
        const float r = std::max(std::abs(cap->radius) * std::max(s.x, s.z), 1e-4f);
        const float h = std::abs(cap->height) * s.y;
        // Bullet's height is the distance between the caps' centres.
        return std::make_unique<btCapsuleShape>(r, std::max(h - 2 * r, 0.0f));
    }
    if (auto* mc = dynamic_cast<MeshCollider*>(&c)) {
        const Mesh* m = mc->mesh();
        b.meshArray.reset();
        b.vertices.clear();
        b.indices.clear();
        if (!m || m->indices.size() < 3 || m->positions.empty()) return nullptr;
        const std::size_t count = m->positions.size();
        b.vertices.reserve(count);
        for (const glm::vec3& p : m->positions)
            b.vertices.push_back(p * scale);
        b.indices.reserve(m->indices.size() / 3 * 3);
        for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            const std::uint32_t i0 = m->indices[i], i1 = m->indices[i + 1], i2 = m->indices[i + 2];
            if (i0 >= count || i1 >= count || i2 >= count) continue; // a broken index drops its triangle
            b.indices.push_back(static_cast<int>(i0));
            b.indices.push_back(static_cast<int>(i1));
            b.indices.push_back(static_cast<int>(i2));
        }
        if (b.indices.empty()) return nullptr;
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(b.indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(b.indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(b.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(b.vertices.data());
        part.m_vertexStride = sizeof(glm::vec3);
        part.m_vertexType = PHY_FLOAT;
        part.m_indexType = PHY_INTEGER;
        b.meshArray = std::make_unique<btTriangleIndexVertexArray>();
        b.meshArray->addIndexedMesh(part, PHY_INTEGER);
        return std::make_unique<btBvhTriangleMeshShape>(b.meshArray.get(), true);
    }
    return nullptr;
}

// Where the shape stands: the object's placement moved by `center`.
btTransform PlacementOf(const Collider& c) {
    const Transform& t = c.transform();
    btTransform x;
    x.setRotation(ToBt(t.rotation()));
    x.setOrigin(ToBt(t.TransformPoint(c.center))); // a mesh's vertices carry the scale already
    return x;
}

} // namespace

PhysicsSettings& Settings() {
    static PhysicsSettings s;
    return s;
}

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<BulletWorld>()) {
    bullet_->world.setGravity(ToBt(Settings().gravity));
    // Every overlap is undone by moving the bodies apart, never by giving them
    // a velocity: a body walked into a tree must not read back as moving
    // away from it (the character faces the way its velocity points).
    bullet_->world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    // The broadphase's tree walks keep their stacks between steps and double
    // them on a deeper walk; room for deep trees up front keeps play from
    // growing them.
    for (btDbvt& set : bullet_->broadphase.m_sets)
        set.m_stkStack.reserve(4096);
    bullet_->queryStack.reserve(4096);
    // Only awake (moving) bodies get their boxes refreshed by the step.
    bullet_->world.setForceUpdateAllAabbs(false);
    settingsVersion_ = Settings().version;
}

PhysicsWorld::~PhysicsWorld() {
    // Colliders outliving the world (a scene torn down oddly) forget it.
    for (Collider* c : live_) {
        if (c->body_->object && c->body_->inWorld) bullet_->world.removeCollisionObject(c->body_->object.get());
        c->body_->inWorld = false;
        c->world_ = nullptr;
        c->liveIndex_ = kNone;
    }
}

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
    if (auto* w = scene.GetSystem<PhysicsWorld>()) return *w;
    return *scene.AddSystem(std::make_unique<PhysicsWorld>());
}

PhysicsWorld* PhysicsWorld::Current() {
    Scene* s = Scene::Current();
    return s ? s->GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::Add(Collider& c) {
    if (c.world_ == this) return;
    if (c.world_) c.world_->Remove(c);
    c.world_ = this;
    c.liveIndex_ = static_cast<std::uint32_t>(live_.size());
    live_.push_back(&c);
    c.body_->pendingIndex = static_cast<std::uint32_t>(pending_.size());
    pending_.push_back(&c);
}

void PhysicsWorld::FlushPending() {
    // In the order they were enabled; a build touches no other collider's place here.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Collider* c = pending_[i];
        c->body_->pendingIndex = kNone;
        Rebuild(*c);
    }
    pending_.clear();
}

void PhysicsWorld::Remove(Collider& c) {
    if (c.world_ != this) return;
    ColliderBody& b = *c.body_;
    if (b.pendingIndex != kNone) {
        Collider* lastPending = pending_.back();
        pending_[b.pendingIndex] = lastPending;
        lastPending->body_->pendingIndex = b.pendingIndex;
        pending_.pop_back();
        b.pendingIndex = kNone;
    }
    TakeOutOfWorld(b);
    if (b.rigidbody) {
        if (btRigidBody* rb = b.rigid()) {
            b.rigidbody->pendingVelocity_ = FromBt(rb->getLinearVelocity());
            b.rigidbody->pendingAngular_ = FromBt(rb->getAngularVelocity());
        }
        b.rigidbody->collider_ = nullptr;
        b.rigidbody = nullptr;
    }
    Collider* last = live_.back();
    live_[c.liveIndex_] = last;
    last->liveIndex_ = c.liveIndex_;
    live_.pop_back();
    c.liveIndex_ = kNone;
    c.world_ = nullptr;
    // The Bullet objects are let go now: nothing refers to them any more.
    b.object.reset();
    b.shape.reset();
    b.meshArray.reset();
    b.kind = BodyKind::None;
}

// Out of Bullet's world and off the list of bodies written back each step;
// the Bullet objects themselves are kept.
void PhysicsWorld::TakeOutOfWorld(ColliderBody& b) {
    if (b.inWorld) {
        bullet_->world.removeCollisionObject(b.object.get());
        if (b.rigid()) --moving_;
    }
    b.inWorld = false;
    if (b.dynamicIndex != kNone) {
        Collider* last = dynamic_.back();
        dynamic_[b.dynamicIndex] = last;
        last->body_->dynamicIndex = b.dynamicIndex;
        dynamic_.pop_back();
        b.dynamicIndex = kNone;
    }
}

void PhysicsWorld::Rebuild(Collider& c, const Rigidbody* leaving) {
    if (c.world_ != this) return;
    ColliderBody& b = *c.body_;
    if (b.pendingIndex != kNone) return; // built when the pending list is flushed
    btDiscreteDynamicsWorld& world = bullet_->world;
    glm::vec3 keepVelocity{0}, keepAngular{0};
    bool keep = false;
    if (btRigidBody* rb = b.rigid()) {
        keepVelocity = FromBt(rb->getLinearVelocity());
        keepAngular = FromBt(rb->getAngularVelocity());
        keep = true;
    }
    TakeOutOfWorld(b);
    if (b.rigidbody && b.rigidbody != MoverOf(c, leaving)) b.rigidbody->collider_ = nullptr;
    b.object.reset();

    const Transform& t = c.transform();
    b.scale = t.lossyScale();
    b.shape = MakeShape(c, b, b.scale);
    c.ShapeParams(b.paramsA, b.paramsB);
    b.version = t.version();
    b.layer = c.object().layer();
    b.trigger = c.isTrigger;
    b.rigidbody = nullptr;
    b.kind = BodyKind::None;
    if (!b.shape) return; // nothing to collide with yet (a mesh collider waits for its mesh)

    Rigidbody* r = MoverOf(c, leaving);
    if (r && r->collider_ && r->collider_ != &c) r = nullptr; // it moves another collider of the object
    const bool isMesh = dynamic_cast<MeshCollider*>(&c) != nullptr;
    const btTransform placement = PlacementOf(c);
    int flags = 0;
    if (!r) {
        b.kind = BodyKind::Static;
        b.object = std::make_unique<btCollisionObject>();
        flags = btCollisionObject::CF_STATIC_OBJECT;
    } else {
        const bool kinematic = r->isKinematic || isMesh;
        if (isMesh && !r->isKinematic)
            Log::Warning(c.object().Path() +
                         "/MeshCollider: a mesh cannot be a dynamic body; it moves as a kinematic one");
        b.kind = kinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
        const float mass = kinematic ? 0.0f : std::max(r->mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (!kinematic) b.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
        info.m_startWorldTransform = placement;
        info.m_linearDamping = std::clamp(r->drag, 0.0f, 1.0f);
        info.m_angularDamping = std::clamp(r->angularDrag, 0.0f, 1.0f);
        info.m_friction = 0.6f;
        auto body = std::make_unique<btRigidBody>(info);
        if (kinematic) {
            flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        } else {
            body->setAngularFactor(
                btVector3(r->freezeRotationX ? 0 : 1, r->freezeRotationY ? 0 : 1, r->freezeRotationZ ? 0 : 1));
            if (!r->useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            const glm::vec3 v = keep ? keepVelocity : r->pendingVelocity_;
            const glm::vec3 w = keep ? keepAngular : r->pendingAngular_;
            body->setLinearVelocity(ToBt(v));
            // A frozen axis neither gains nor keeps a turn.
            body->setAngularVelocity(ToBt(w) * body->getAngularFactor());
        }
        // Bodies never fall asleep: the character stops and starts at will.
        body->setActivationState(DISABLE_DEACTIVATION);
        b.object = std::move(body);
        b.rigidbody = r;
        r->collider_ = &c;
        r->appliedFlags_ = FlagsOf(*r);
        r->appliedMass_ = r->mass;
        r->appliedDrag_ = r->drag;
        r->appliedAngularDrag_ = r->angularDrag;
        if (b.kind == BodyKind::Dynamic) {
            b.dynamicIndex = static_cast<std::uint32_t>(dynamic_.size());
            dynamic_.push_back(&c);
        }
    }
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.object->setCollisionShape(b.shape.get());
    b.object->setWorldTransform(placement);
    b.object->setInterpolationWorldTransform(placement);
    b.object->setCollisionFlags(flags);
    b.object->setUserPointer(&c);
    if (auto* rb = b.rigid()) {
        world.addRigidBody(rb, GroupOf(b.layer), MaskOf(b.layer));
        ++moving_;
        if (b.kind == BodyKind::Dynamic && !b.rigidbody->useGravity) rb->setGravity(btVector3(0, 0, 0));
    } else {
        world.addCollisionObject(b.object.get(), GroupOf(b.layer), MaskOf(b.layer));
        // Asleep for Bullet: its box is refreshed by Sync when it moves, never by the step.
        b.object->setActivationState(ISLAND_SLEEPING);
    }
    b.inWorld = true;
}

void PhysicsWorld::Reinsert(ColliderBody& b) {
    // Taken out and put back with its new filter, so that the broadphase
    // drops the pairs the filter now forbids and finds the ones it allows.
    btDiscreteDynamicsWorld& world = bullet_->world;
    world.removeCollisionObject(b.object.get());
    if (btRigidBody* rb = b.rigid()) {
        world.addRigidBody(rb, GroupOf(b.layer), MaskOf(b.layer));
    } else {
        world.addCollisionObject(b.object.get(), GroupOf(b.layer), MaskOf(b.layer));
        b.object->setActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::Sync() {
    FlushPending();
    PhysicsSettings& settings = Settings();
    if (settingsVersion_ != settings.version) {
        settingsVersion_ = settings.version;
        bullet_->world.setGravity(ToBt(settings.gravity));
        for (Collider* c : live_) {
            ColliderBody& b = *c->body_;
            if (!b.inWorld) continue;
            Reinsert(b);
        }
    }
    // Walked by index: a rebuild never changes the list, only the bodies.
    for (std::size_t i = 0; i < live_.size(); ++i) {
        Collider& c = *live_[i];
        ColliderBody& b = *c.body_;
        const Transform& t = c.transform();
        glm::vec4 a, s;
        c.ShapeParams(a, s);
        bool rebuild = a != b.paramsA || s != b.paramsB;
        if (Rigidbody* r = b.rigidbody) {
            rebuild |= FlagsOf(*r) != r->appliedFlags_ || r->mass != r->appliedMass_ || r->drag != r->appliedDrag_ ||
                       r->angularDrag != r->appliedAngularDrag_;
        }
        const std::uint64_t version = t.version();
        if (version != b.version && !rebuild) {
            const glm::vec3 scale = t.lossyScale();
            // Read back through the rotation, an unchanged scale wobbles in
            // its last bits as the object turns: only a real change rebuilds.
            const glm::vec3 tolerance = 1e-5f * glm::max(glm::abs(b.scale), glm::vec3(1.0f));
            if (glm::any(glm::greaterThan(glm::abs(scale - b.scale), tolerance))) rebuild = true;
        }
        if (rebuild) {
            Rebuild(c);
            continue;
        }
        if (!b.inWorld) continue;
        if (c.isTrigger != b.trigger) {
            b.trigger = c.isTrigger;
            int flags = b.object->getCollisionFlags();
            flags = c.isTrigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
            b.object->setCollisionFlags(flags);
        }
        const int layer = c.object().layer();
        if (layer != b.layer) {
            b.layer = layer;
            Reinsert(b);
        }
        if (version != b.version) {
            b.version = version;
            const btTransform placement = PlacementOf(c);
            b.object->setWorldTransform(placement);
            b.object->setInterpolationWorldTransform(placement);
            bullet_->world.updateSingleAabb(b.object.get());
        }
    }
}

void PhysicsWorld::Step(float seconds) {
    Sync();
    // Static colliders alone have nothing to simulate: queries read the
    // broadphase, which Sync keeps up to date.
    if (moving_ == 0) return;
    // One fixed step of the simulation, no substeps of Bullet's own.
    bullet_->world.stepSimulation(seconds, 0, seconds);
    WriteBack();
}

void PhysicsWorld::FixedStep() {
    Step(Time::fixedDeltaTime());
}

void PhysicsWorld::WriteBack() {
    for (Collider* c : dynamic_) {
        ColliderBody& b = *c->body_;
        const btRigidBody* rb = b.rigid();
        if (!rb) continue;
        const btTransform& x = rb->getWorldTransform();
        Transform& t = c->transform();
        const glm::quat rot = FromBt(x.getRotation());
        const glm::vec3 pos = FromBt(x.getOrigin()) - rot * (c->center * t.lossyScale());
        t.SetPositionAndRotation(pos, rot);
        b.version = t.version();
    }
}

} // namespace th
