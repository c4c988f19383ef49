#pragma once
#include <glm/glm.hpp>

namespace th {

// A half line from `origin` along `direction`.
struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1}; // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// An axis-aligned box by its corners.
struct Bounds {
    glm::vec3 min{0};
    glm::vec3 max{0};

    static Bounds FromCenterExtents(const glm::vec3& center, const glm::vec3& extents) {
        return {center - extents, center + extents};
    }
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 extents() const { return (max - min) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    // Points on the faces count as inside; touching boxes intersect.
    bool Contains(const glm::vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    void Encapsulate(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Encapsulate(const Bounds& o) {
        min = glm::min(min, o.min);
        max = glm::max(max, o.max);
    }
    void Expand(float amount) { // grows every side by amount / 2
        min -= glm::vec3(amount * 0.5f);
        max += glm::vec3(amount * 0.5f);
    }
};

// The points p with dot(normal, p) + distance == 0. A horizontal plane at
// height h is Plane({0, -1, 0}, h), or Plane({0, 1, 0}, -h).
struct Plane {
    glm::vec3 normal{0, 1, 0}; // unit length
    float distance = 0;

    Plane() = default;
    Plane(const glm::vec3& n, float d);
    Plane(const glm::vec3& n, const glm::vec3& pointOnPlane);

    float GetDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
    bool GetSide(const glm::vec3& p) const { return GetDistanceToPoint(p) > 0; }
    glm::vec3 ClosestPointOnPlane(const glm::vec3& p) const { return p - normal * GetDistanceToPoint(p); }
    // Where the ray meets the plane: true with `enter` the distance along the
    // ray when it meets it in front of its origin; false with `enter` 0 when
    // the ray runs parallel, or with `enter` the negative distance behind the
    // origin when the plane lies behind it.
    bool Raycast(const Ray& ray, float& enter) const;
};

} // namespace th
