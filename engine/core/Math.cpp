/*
 * Rotation, vector and scalar helpers in degrees, followed by the Plane members that build on
 * them. Most are pure functions; SmoothDamp also carries state between calls through the caller's
 * velocity. Normalize is the shared guard against degenerate input: it returns exactly zero for
 * very short vectors, and LookRotation relies on that.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace th::Math {

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalize(axis));
}

glm::quat Euler(const glm::vec3& d) {
    const glm::quat qx = glm::angleAxis(d.x * kDeg2Rad, kRight);
    const glm::quat qy = glm::angleAxis(d.y * kDeg2Rad, kUp);
    const glm::quat qz = glm::angleAxis(d.z * kDeg2Rad, kForward);
    // The rightmost factor acts first. EulerAngles takes this same product apart, so the two must
    // change together.
    return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // fmod keeps the sign, so -90 becomes 270 above. A tiny negative such as -1e-6 would round to
    // 360 itself, outside the range, hence the snap to 0.
    if (r >= 360.0f - 1e-4f) r = 0;
    return r;
}
} // namespace

glm::vec3 EulerAngles(const glm::quat& q) {
    // R = Ry * Rx * Rz; glm matrices are column-major, so r(i, j) = m[j][i].
    // Near the poles Y and Z come from matrix terms scaled by cos X, so work in
    // double and take X from atan2 rather than asin (which loses a tenth of a
    // degree in float there); only at the pole itself is Z folded into Y.
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(q)));
    auto r = [&](int i, int j) { return m[j][i]; };
    // The two terms are sin Y cos X and cos Y cos X, so this is never negative and X lies within
    // 90 degrees of zero before wrapping. Euler(120, 0, 0) therefore comes back as about (60, 180,
    // 180), the same rotation.
    const double cosX = std::hypot(r(0, 2), r(2, 2));
    const double x = std::atan2(-r(1, 2), cosX);
    double y, z;
    if (cosX > 1e-6) {
        y = std::atan2(r(0, 2), r(2, 2));
        z = std::atan2(r(1, 0), r(1, 1));
    } else {
        // Gimbal lock: put all of the remaining turn into Y.
        y = std::atan2(-r(2, 0), r(0, 0));
        z = 0;
    }
    constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
    return {Wrap360(static_cast<float>(x * kToDegrees)), Wrap360(static_cast<float>(y * kToDegrees)),
            Wrap360(static_cast<float>(z * kToDegrees))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const glm::vec3 f = Normalize(forward);
    if (f == glm::vec3(0)) return glm::quat(1, 0, 0, 0);
    glm::vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Up parallel to forward: any perpendicular will do.
        r = glm::cross(std::abs(f.y) < 0.999f ? kUp : kRight, f);
    }
    r = glm::normalize(r);
    // Already unit length, as f and r are perpendicular units. The matrix columns are where +X, +Y
    // and +Z end up; up +Y with forward +Z gives the identity.
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, t));
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

float Angle(const glm::quat& a, const glm::quat& b) {
    // q and -q are the same rotation, hence abs; min keeps rounding from pushing acos out of its
    // domain.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // The dot is the cosine of half the angle. Angles under about 0.16 degrees count as 0, which
    // makes RotateTowards finish on its target.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

glm::vec3 Normalize(const glm::vec3& v) {
    const float len = glm::length(v);
    return len > kNormalizeEpsilon ? v / len : glm::vec3(0);
}

glm::vec2 Normalize(const glm::vec2& v) {
    const float len = glm::length(v);
    return len > kNormalizeEpsilon ? v / len : glm::vec2(0);
}

bool Approximately(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d) < kVectorEqualitySq;
}

bool Approximately(const glm::vec2& a, const glm::vec2& b) {
    const glm::vec2 d = a - b;
    return glm::dot(d, d) < kVectorEqualitySq;
}

bool Approximately(float a, float b) {
    // Relative tolerance with a floor of about 9.5e-7, so comparisons with zero still work; near
    // 1000 it is about 0.001.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1.1920929e-7f * 8);
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
    const glm::vec3 d = target - current;
    const float len = glm::length(d);
    // The zero test matters when maxDistance is negative: it prevents a division by zero.
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

glm::vec3 ClampMagnitude(const glm::vec3& v, float maxLength) {
    const float len = glm::length(v);
    return len > maxLength && len > 0 ? v * (maxLength / len) : v;
}

glm::vec2 ClampMagnitude(const glm::vec2& v, float maxLength) {
    const float len = glm::length(v);
    return len > maxLength && len > 0 ? v * (maxLength / len) : v;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
float InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
float Repeat(float t, float length) {
    // floor rather than truncation wraps negatives upwards: Repeat(-30, 360) is 330. length must
    // not be zero.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    // From 350 to 10, Repeat gives 20; from 10 to 350 it gives 340, which becomes -20. Exact
    // opposites give +180.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: going from 350 to 10 ends at 370.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x), the decay of a critically damped spring, without calling exp.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the gap limits the speed; the spring then aims at the nearer point `to`.
    const float change = std::clamp(current - target, -maxChange, maxChange);
    const float to = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = to + (change + temp) * e;
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = (out - target) / std::max(deltaTime, 1e-6f);
    }
    return out;
}

} // namespace th::Math

namespace th {

Plane::Plane(const glm::vec3& n, float d) : normal(Math::Normalize(n)), distance(d) {}

// distance reads normal, which works because normal is declared first and so initialised first.
Plane::Plane(const glm::vec3& n, const glm::vec3& pointOnPlane)
    : normal(Math::Normalize(n)), distance(-glm::dot(normal, pointOnPlane)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = glm::dot(ray.direction, normal);
    const float toPlane = -glm::dot(ray.origin, normal) - distance;
    if (Math::Approximately(along, 0.0f)) {
        enter = 0;
        return false;
    }
    // Solves dot(normal, origin + direction * enter) + distance = 0. From height 5 straight down
    // onto the plane y = 0, along is -1 and toPlane -5, so enter is 5.
    enter = toPlane / along;
    return enter > 0;
}

} // namespace th
