#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace th {

// Where a camera is, where it looks and its lens: what a virtual camera
// asks for and what the brain writes to the real camera.
struct CameraState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f; // vertical, degrees

    // t = 0 gives `a`, t = 1 gives `b` exactly; rotations the shortest way.
    static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

} // namespace th
