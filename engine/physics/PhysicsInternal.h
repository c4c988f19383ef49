#pragma once
// Bullet's side of engine/physics; included by its .cpp files only.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace th {

class Collider;
class Rigidbody;

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat FromBt(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<Collider*> scratch; // query hits before sorting and trimming
    btNodeStack queryStack;         // the overlap queries' broadphase walk, kept between queries
    std::uint64_t queryStamp = 0;
};

enum class BodyKind : std::uint8_t { None, Static, Kinematic, Dynamic };

// What a collider has in the Bullet world, and the values it was last synced from.
struct ColliderBody {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object; // a btRigidBody unless static
    // A mesh collider's triangles (Bullet reads them in place).
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;

    BodyKind kind = BodyKind::None;
    bool inWorld = false;
    bool trigger = false;
    int layer = -1;
    std::uint64_t version = 0; // transform version last pushed
    glm::vec3 scale{1};
    glm::vec4 paramsA{0}, paramsB{0};
    std::uint64_t queryStamp = 0; // dedupes contact points within one query
    std::uint32_t dynamicIndex = 0xFFFFFFFFu;
    std::uint32_t pendingIndex = 0xFFFFFFFFu; // waiting to be built
    Rigidbody* rigidbody = nullptr;           // the one moving it, when not static

    btRigidBody* rigid() const {
        return kind == BodyKind::Kinematic || kind == BodyKind::Dynamic ? static_cast<btRigidBody*>(object.get())
                                                                        : nullptr;
    }
};

// The collision matrix and the query setting, shared by every world.
struct PhysicsSettings {
    std::uint32_t collides[32];
    bool queriesHitTriggers = true;
    glm::vec3 gravity{0, -9.81f, 0};
    std::uint64_t version = 1;
    PhysicsSettings() { Reset(); }
    void Reset() {
        for (auto& m : collides)
            m = 0xFFFFFFFFu;
        queriesHitTriggers = true;
        gravity = {0, -9.81f, 0};
        ++version;
    }
};
PhysicsSettings& Settings();

} // namespace th
