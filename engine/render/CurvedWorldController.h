#pragma once
#include <glm/glm.hpp>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

class Scene;

// Bends the world down away from the camera, in the vertex stage of every
// shader (shadows and world-space UI included), so the island reads as a
// small planet. For a world position p and the main camera at c:
//
//     d    = length(p.xz - c.xz)                       (distance along the ground)
//     drop = curvatureSize * kCurvatureScale * max(0, d - curvatureOffset)^2
//     p.y -= drop
//
// curvatureSize 0 is a flat world; curvatureOffset is the radius around the
// camera that stays flat. BendDrop below is the CPU mirror of the shader.
// The renderer uses the first enabled controller of the scene.
class CurvedWorldController : public Component {
public:
    static constexpr float kCurvatureScale = 0.001f;

    float curvatureSize = 0.0f;
    float curvatureOffset = 0.0f;

    static void Reflect(Fields<CurvedWorldController>& f);

    static float BendDrop(float groundDistance, float size, float offset);
    static glm::vec3 Bend(const glm::vec3& world, const glm::vec3& camera, float size, float offset);
    glm::vec3 Bend(const glm::vec3& world, const glm::vec3& camera) const {
        return Bend(world, camera, curvatureSize, curvatureOffset);
    }

    static CurvedWorldController* MainOf(const Scene& scene);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace th
