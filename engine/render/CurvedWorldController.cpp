/*
 * Computes on the CPU how far the world sinks at a ground distance from the camera, and finds the
 * controller that a scene uses. Enabled components sit in one list shared by the whole process,
 * which OnEnable and OnDisable keep and MainOf searches in the order of enabling.
 */
#include "engine/render/CurvedWorldController.h"

#include <algorithm>
#include <vector>

#include "engine/scene/Scene.h"

namespace th {
namespace {
std::vector<CurvedWorldController*>& EnabledControllers() {
    static std::vector<CurvedWorldController*> list;
    return list;
}
} // namespace

TH_REGISTER_TYPE(CurvedWorldController, void)

void CurvedWorldController::Reflect(Fields<CurvedWorldController>& f) {
    f.Field("curvatureSize", &CurvedWorldController::curvatureSize)
        .Field("curvatureOffset", &CurvedWorldController::curvatureOffset);
}

float CurvedWorldController::BendDrop(float groundDistance, float size, float offset) {
    // Clamped before squaring, or points inside the flat radius would drop too. Size 2, offset 10
    // and distance 30 give 2 * 0.001 * 20 * 20 = 0.8.
    const float k = std::max(0.0f, groundDistance - offset);
    return size * kCurvatureScale * k * k;
}

glm::vec3 CurvedWorldController::Bend(const glm::vec3& world, const glm::vec3& camera, float size, float offset) {
    const float d = glm::length(glm::vec2(world.x - camera.x, world.z - camera.z));
    return {world.x, world.y - BendDrop(d, size, offset), world.z};
}

CurvedWorldController* CurvedWorldController::MainOf(const Scene& scene) {
    for (CurvedWorldController* c : EnabledControllers()) {
        // The list mixes scenes, so each entry's scene is compared by address.
        if (&c->scene() == &scene && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

void CurvedWorldController::OnEnable() {
    EnabledControllers().push_back(this);
}
void CurvedWorldController::OnDisable() {
    std::erase(EnabledControllers(), this);
}

} // namespace th
