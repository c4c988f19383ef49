#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Geometry.h"

// World conventions: +X right, +Y up, +Z forward (a left-handed frame, as the
// game's scenes are authored). Quaternion arithmetic is the usual one; only the
// camera's projection knows about the handedness.
namespace th::Math {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kNormalizeEpsilon = 0.00001f;
inline constexpr float kVectorEqualitySq = 9.9999994e-11f;

inline const glm::vec3 kForward{0, 0, 1};
inline const glm::vec3 kUp{0, 1, 0};
inline const glm::vec3 kRight{1, 0, 0};

// Euler angles in degrees, applied Z first, then X, then Y.
glm::quat Euler(const glm::vec3& degrees);
inline glm::quat Euler(float x, float y, float z) {
    return Euler(glm::vec3{x, y, z});
}
// Inverse of Euler; each angle in [0, 360).
glm::vec3 EulerAngles(const glm::quat& q);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);
// Spherical interpolation the shortest way, t clamped to 0..1.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t);
// Degrees between two rotations.
float Angle(const glm::quat& a, const glm::quat& b);
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

// Unit vector, or zero at or below length 0.00001.
glm::vec3 Normalize(const glm::vec3& v);
glm::vec2 Normalize(const glm::vec2& v);
// The engine's vector equality: squared difference below 9.9999994e-11.
bool Approximately(const glm::vec3& a, const glm::vec3& b);
bool Approximately(const glm::vec2& a, const glm::vec2& b);
bool Approximately(float a, float b);

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);
float MoveTowards(float current, float target, float maxDelta);
glm::vec3 ClampMagnitude(const glm::vec3& v, float maxLength);
glm::vec2 ClampMagnitude(const glm::vec2& v, float maxLength);
float Clamp01(float v);
float Lerp(float a, float b, float t); // t clamped
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v); // clamped
float Repeat(float t, float length);
float DeltaAngle(float current, float target); // shortest signed difference in degrees
float LerpAngle(float a, float b, float t);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);

} // namespace th::Math
