#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Geometry.h"
#include "engine/data/Reflect.h"

namespace th {

class Collider;

// A set of the 32 physics layers, one bit each (bit n is layer n).
struct LayerMask {
    std::uint32_t value = 0xFFFFFFFFu;
    constexpr LayerMask() = default;
    constexpr LayerMask(std::uint32_t bits) : value(bits) {} // NOLINT: masks read as plain bits
    static constexpr LayerMask Everything() { return {0xFFFFFFFFu}; }
    static constexpr LayerMask Nothing() { return {0u}; }
    static constexpr LayerMask Of(int layer) { return {1u << (static_cast<unsigned>(layer) & 31u)}; }
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < 32 && (value >> static_cast<unsigned>(layer) & 1u) != 0;
    }
    friend constexpr LayerMask operator|(LayerMask a, LayerMask b) { return {a.value | b.value}; }
    friend constexpr bool operator==(LayerMask a, LayerMask b) = default;
};

// In scene and template files a mask is its bits as one unsigned integer
// (256 is layer 8) or the list of its layers ([8, 9]).
template <> struct FieldCodec<LayerMask> {
    static Json Write(const LayerMask& v, WriteContext&) { return v.value; }
    static void Read(const Json& j, LayerMask& v, ReadContext& ctx) {
        std::uint32_t bits = 0;
        if (FieldCodec<std::uint32_t>::Get(j, bits)) {
            v.value = bits;
            return;
        }
        if (j.is_array()) {
            for (const Json& e : j) {
                int layer = -1;
                if (!FieldCodec<int>::Get(e, layer) || layer < 0 || layer > 31) {
                    ctx.Error("a layer from 0 to 31", e);
                    return;
                }
                bits |= 1u << layer;
            }
            v.value = bits;
            return;
        }
        ctx.Error("a layer mask (bits as an unsigned integer, or a list of layers)", j);
    }
    static void Copy(const LayerMask& s, LayerMask& d, CopyContext&) { d = s; }
};

// Whether one query sees trigger colliders.
enum class QueryTriggerInteraction : std::uint8_t {
    UseGlobal, // Physics::queriesHitTriggers()
    Ignore,
    Collide,
};

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0};
    glm::vec3 normal{0};
    float distance = 0;
};

// Queries against the physics world of the current scene, and the project's
// physics settings. A query sees the colliders that are enabled, on active
// objects and on a layer of its mask (layer and trigger flag as they are now),
// where the last fixed step placed them: a move shows after the next step.
// Colliders enabled since the last step are built before the query runs.
// The overlap queries list their hits by collider creation order (the order
// the colliders were made, template copies included), so the same world gives
// the same list on every run. Queries allocate nothing once their result
// buffers have grown to size.
class Physics {
public:
    static constexpr int kLayerCount = 32;

    // Every collider overlapping the sphere, into `results` (cleared first);
    // returns how many.
    static int OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& results,
                             LayerMask mask = LayerMask::Everything(),
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Capsule from the centre of its bottom sphere `point0` to that of its top
    // sphere `point1`.
    static int OverlapCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius,
                              std::vector<Collider*>& results, LayerMask mask = LayerMask::Everything(),
                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Whether anything overlaps the capsule; stops at the first hit.
    static bool CheckCapsule(const glm::vec3& point0, const glm::vec3& point1, float radius,
                             LayerMask mask = LayerMask::Everything(),
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const glm::vec3& center, float radius, LayerMask mask = LayerMask::Everything(),
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The box sweep of length zero: the colliders overlapping the box (centre,
    // half extents, orientation) go into `results`, the first ones by creation
    // order when there are more than it holds; returns how many it stored.
    static int OverlapBoxNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, std::span<Collider*> results,
                                  const glm::quat& orientation = glm::quat(1, 0, 0, 0),
                                  LayerMask mask = LayerMask::Everything(),
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The nearest collider the ray meets within `maxDistance`. A ray that
    // starts inside a collider does not hit that collider.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
                        LayerMask mask = LayerMask::Everything(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance = 1e30f,
                        LayerMask mask = LayerMask::Everything(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Project settings. Queries see trigger colliders unless this is off.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // The collision matrix: every layer collides with every layer until told
    // otherwise. It decides which bodies push each other; queries go by their
    // own masks.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // The layers that `layer` collides with.
    static LayerMask GetLayerCollisionMask(int layer);
    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
    // Back to the defaults above (tests).
    static void ResetSettings();
};

} // namespace th
