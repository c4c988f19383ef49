/*
 * Answers overlap and ray queries against the current scene's physics world and holds the access
 * to the shared settings. A query first flushes the pending colliders, then takes a fresh stamp
 * for its QueryFilter and lets Bullet find the candidates. Overlap queries walk the broadphase
 * themselves, test the pairs exactly and sort the hits; rays go through Bullet's rayTest. The
 * stamp and the scratch list live in the BulletWorld and are shared by its queries, so one query
 * must finish before the next begins. Changes to gravity or the collision matrix raise the
 * settings version, which makes the worlds pick them up at their next Sync.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

#include <glm/gtx/quaternion.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

namespace th {
namespace {

// Rays longer than this are cut to it (Bullet's precision ends long before).
constexpr float kMaxRayLength = 10000.0f;
// Contact points this far apart still count as touching.
constexpr float kTouching = 1e-4f;

bool SeesTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Settings().queriesHitTriggers);
}

// The query's filter: enabled colliders (only those are in the world) on a
// layer of the mask, triggers as asked, each once.
struct QueryFilter {
    LayerMask mask;
    bool triggers;
    // Taken by raising the world's counter before the query. A new ColliderBody has stamp 0 and a
    // new world's first query uses 1, so an untouched collider does not look already listed.
    std::uint64_t stamp;

    // Tests without marking: the stamp is written when a hit is recorded, so a collider can pass
    // here in the broadphase and again at its contact points. An object without a user pointer,
    // such as the probe, gives nullptr.
    Collider* Accept(const btCollisionObject* o) const {
        auto* c = static_cast<Collider*>(o->getUserPointer());
        if (!c || c->physicsBody()->queryStamp == stamp) return nullptr;
        if (!mask.Contains(c->object().layer())) return nullptr;
        if (c->isTrigger && !triggers) return nullptr;
        return c;
    }
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    std::vector<Collider*>* out = nullptr;
    bool stopAtFirst = false;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Once one hit is in, the remaining leaves are still visited but their exact tests are
        // skipped.
        if (stopAtFirst && !out->empty()) return false;
        return filter.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet also reports points with a small gap between the shapes. A gap of 0.00005 counts
        // as touching; one of 0.01 does not.
        if (cp.getDistance() > kTouching) return 0;
        // Either side may be the query's own object (which has no collider).
        Collider* c = filter.Accept(a->getCollisionObject());
        if (!c) c = filter.Accept(b->getCollisionObject());
        if (!c) return 0;
        // Further contact points of the same collider now fail the filter, so a mesh touched by
        // several triangles is listed once.
        c->physicsBody()->queryStamp = filter.stamp;
        out->push_back(c);
        return 0;
    }
};

// What contactTest does for each broadphase leaf in the probe's box: the
// filter, then the exact test of the pair.
struct ProbeLeaves final : btDbvt::ICollide {
    btCollisionWorld* world = nullptr;
    btCollisionObject* probe = nullptr;
    OverlapCallback* cb = nullptr;
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other == probe || !cb->needsCollision(proxy)) return;
        world->contactPairTest(probe, other, *cb);
    }
};

// Runs `shape` at `placement` against the world; the hits go into `out` in
// creation order.
int Overlap(PhysicsWorld* pw, btCollisionShape& shape, const btTransform& placement, std::vector<Collider*>& out,
            LayerMask mask, QueryTriggerInteraction triggers, bool stopAtFirst) {
    // Cleared before the world is checked, so a call without a world leaves no hits from an
    // earlier query.
    out.clear();
    if (!pw) return 0;
    pw->FlushPending();
    BulletWorld& bw = pw->bullet();
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(placement);
    OverlapCallback cb;
    cb.filter = {mask, SeesTriggers(triggers), ++bw.queryStamp};
    cb.out = &out;
    cb.stopAtFirst = stopAtFirst;
    // Bullet's contactTest walks the broadphase with a stack it allocates on
    // every call; the same walk on our kept stack allocates nothing, and the
    // harvester runs one query every physics step.
    btVector3 aabbMin, aabbMax;
    shape.getAabb(placement, aabbMin, aabbMax);
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    ProbeLeaves leaves;
    leaves.world = &bw.world;
    leaves.probe = &probe;
    leaves.cb = &cb;
    // Bullet's broadphase keeps two trees, one for proxies that moved lately and one for settled
    // ones; leaving one out would miss colliders.
    for (btDbvt& set : bw.broadphase.m_sets)
        set.collideTVNoStackAlloc(set.m_root, box, bw.queryStack, leaves);
    // The trees yield hits in an order that depends on their layout; creation numbers are unique,
    // so the sorted order is settled.
    std::sort(out.begin(), out.end(),
              [](const Collider* x, const Collider* y) { return x->creationOrder() < y->creationOrder(); });
    return static_cast<int>(out.size());
}

btTransform Placement(const glm::vec3& p, const glm::quat& q = glm::quat(1, 0, 0, 0)) {
    btTransform x;
    x.setRotation(ToBt(q));
    x.setOrigin(ToBt(p));
    return x;
}

// A capsule of Bullet's (upright) laid along point0 -> point1.
btTransform CapsulePlacement(const glm::vec3& p0, const glm::vec3& p1) {
    const glm::vec3 axis = p1 - p0;
    const float len = glm::length(axis);
    glm::quat q(1, 0, 0, 0);
    if (len > 1e-6f) q = glm::rotation(glm::vec3(0, 1, 0), axis / len);
    return Placement((p0 + p1) * 0.5f, q);
}

// The base class keeps the nearest hit. A ray does not mark colliders with its stamp, so here the
// filter comes down to layer and trigger.
struct ClosestRay final : btCollisionWorld::ClosestRayResultCallback {
    QueryFilter filter;
    ClosestRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
    }
};

} // namespace

int Physics::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& results, LayerMask mask,
                           QueryTriggerInteraction triggers) {
    btSphereShape shape(std::max(radius, 1e-5f));
    return Overlap(PhysicsWorld::Current(), shape, Placement(center), results, mask, triggers, false);
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, LayerMask mask, QueryTriggerInteraction triggers) {
    PhysicsWorld* pw = PhysicsWorld::Current();
    if (!pw) return false;
    btSphereShape shape(std::max(radius, 1e-5f));
    // The world's scratch list keeps its capacity between calls, so a yes-or-no check needs no
    // list of its own.
    return Overlap(pw, shape, Placement(center), pw->bullet().scratch, mask, triggers, true) > 0;
}

int Physics::OverlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius,
                            std::vector<Collider*>& results, LayerMask mask, QueryTriggerInteraction triggers) {
    // Bullet's capsule height is the distance between the cap centres, which is just what the two
    // points give.
    btCapsuleShape shape(std::max(radius, 1e-5f), glm::length(point1 - point0));
    return Overlap(PhysicsWorld::Current(), shape, CapsulePlacement(point0, point1), results, mask, triggers, false);
}

bool Physics::CheckCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius, LayerMask mask,
                           QueryTriggerInteraction triggers) {
    PhysicsWorld* pw = PhysicsWorld::Current();
    if (!pw) return false;
    btCapsuleShape shape(std::max(radius, 1e-5f), glm::length(point1 - point0));
    return Overlap(pw, shape, CapsulePlacement(point0, point1), pw->bullet().scratch, mask, triggers, true) > 0;
}

int Physics::OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, std::span<Collider*> results,
                                const glm::quat& orientation, LayerMask mask, QueryTriggerInteraction triggers) {
    PhysicsWorld* pw = PhysicsWorld::Current();
    if (!pw || results.empty()) return 0;
    const glm::vec3 half = glm::max(glm::abs(halfExtents), glm::vec3(1e-5f));
    btBoxShape shape(ToBt(half));
    // The margin must stay smaller than the box: half extents (1, 1, 0.02) give 0.01, while a box
    // of half extent 1 gets 0.04.
    shape.setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
    std::vector<Collider*>& all = pw->bullet().scratch;
    const int found = Overlap(pw, shape, Placement(center, orientation), all, mask, triggers, false);
    // Trimmed after the sort, so the earliest-made colliders stay: with 5 found and room for 3,
    // the first 3 are stored and 3 is returned.
    const int stored = std::min(found, static_cast<int>(results.size()));
    std::copy_n(all.begin(), stored, results.begin());
    all.clear();
    return stored;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, mask, triggers);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
    hit = {};
    PhysicsWorld* pw = PhysicsWorld::Current();
    const float len = glm::length(direction);
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    if (!pw || len < 1e-6f || !(maxDistance > 0)) return false;
    const glm::vec3 dir = direction / len;
    // The default distance of 1e30 becomes 10000 here.
    const float reach = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    pw->FlushPending();
    BulletWorld& bw = pw->bullet();
    ClosestRay cb(from, to);
    cb.filter = {mask, SeesTriggers(triggers), ++bw.queryStamp};
    bw.world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit.collider = static_cast<Collider*>(cb.m_collisionObject->getUserPointer());
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = glm::normalize(FromBt(cb.m_hitNormalWorld));
    // The fraction is measured along the shortened ray, so it is scaled by reach, not maxDistance:
    // 0.25 of a reach of 100 is 25.
    hit.distance = cb.m_closestHitFraction * reach;
    return hit.collider != nullptr;
}

bool Physics::queriesHitTriggers() {
    return Settings().queriesHitTriggers;
}

// Needs no new version, since queries read this setting when they run.
void Physics::SetQueriesHitTriggers(bool hit) {
    Settings().queriesHitTriggers = hit;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) return;
    PhysicsSettings& s = Settings();
    // Both rows change so the matrix stays symmetric: ignoring 8 and 9 clears bit 9 in row 8 and
    // bit 8 in row 9.
    const std::uint32_t b1 = 1u << layer1, b2 = 1u << layer2;
    if (ignore) {
        s.collides[layer1] &= ~b2;
        s.collides[layer2] &= ~b1;
    } else {
        s.collides[layer1] |= b2;
        s.collides[layer2] |= b1;
    }
    // Sync sees the new version and reinserts the bodies, so that pairs already found follow the
    // new masks.
    ++s.version;
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // A layer outside 0 to 31 reads as not ignored, matching IgnoreLayerCollision, which leaves
    // the matrix alone for it.
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) return false;
    return (Settings().collides[layer1] & (1u << layer2)) == 0;
}

LayerMask Physics::GetLayerCollisionMask(int layer) {
    if (layer < 0 || layer >= kLayerCount) return LayerMask::Nothing();
    return {Settings().collides[layer]};
}

glm::vec3 Physics::gravity() {
    return Settings().gravity;
}

void Physics::SetGravity(const glm::vec3& g) {
    Settings().gravity = g;
    // Without this, running worlds would keep the gravity they last gave to Bullet.
    ++Settings().version;
}

void Physics::ResetSettings() {
    // Reset raises the version instead of restoring it, so existing worlds notice the defaults
    // too.
    Settings().Reset();
}

} // namespace th
