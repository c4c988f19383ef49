/*
 * Keeps one list of enabled lights across all scenes, filled by OnEnable and emptied by OnDisable,
 * from which MainOf picks the light that counts for a given scene.
 */
#include "engine/render/Light.h"

#include <algorithm>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {
std::vector<Light*>& EnabledLights() {
    static std::vector<Light*> lights;
    return lights;
}
} // namespace

TH_REGISTER_TYPE(Light, void)

void Light::Reflect(Fields<Light>& f) {
    f.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("ambientSkyColor", &Light::ambientSkyColor)
        .Field("ambientGroundColor", &Light::ambientGroundColor)
        .Field("ambientIntensity", &Light::ambientIntensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowDistance", &Light::shadowDistance)
        .Field("shadowResolution", &Light::shadowResolution)
        .Field("shadowSoftness", &Light::shadowSoftness)
        .Field("shadowBias", &Light::shadowBias);
}

glm::vec3 Light::direction() const {
    const glm::vec3 f = Math::Normalize(transform().forward());
    // If normalising leaves no length, the light shines straight down, so callers still get a unit
    // vector.
    return glm::length(f) > 0 ? f : glm::vec3(0, -1, 0);
}

Light* Light::MainOf(const Scene& scene) {
    // The list keeps the order of enabling, so of two active lights in one scene the one enabled
    // earlier wins. Lights of other scenes share the list, hence the scene test.
    for (Light* l : EnabledLights()) {
        if (&l->scene() == &scene && l->isActiveAndEnabled()) return l;
    }
    return nullptr;
}

void Light::Awake() {
    // The renderer keeps the shadow map within the same bounds; said once here.
    BoundedCount(*this, "shadowResolution", shadowResolution, 256, 4096);
}

void Light::OnEnable() {
    EnabledLights().push_back(this);
}
void Light::OnDisable() {
    std::erase(EnabledLights(), this);
}

} // namespace th
