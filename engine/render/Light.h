#pragma once
#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

class Scene;

// The sun: a directional light shining along its object's +Z, with soft
// shadows (a shadow map around what the camera looks at, filtered with PCF),
// and the sky's ambient light (a blend from the ground colour below to the
// sky colour above). The renderer uses the first enabled light of the scene.
class Light : public Component {
public:
    Color color = Color::FromHex(0xFFF4E0);
    float intensity = 0.7f;
    Color ambientSkyColor = Color::FromHex(0xBFE3FF);
    Color ambientGroundColor = Color::FromHex(0xC8B89A);
    float ambientIntensity = 0.45f;
    bool shadows = true;
    // 0: no darkening, 1: the sun fully blocked (only ambient left).
    float shadowStrength = 0.55f;
    // Side of the square around the camera's focus that casts shadows.
    float shadowDistance = 60.0f;
    int shadowResolution = 2048;
    // Filter radius in shadow-map texels.
    float shadowSoftness = 1.5f;
    float shadowBias = 0.002f;

    static void Reflect(Fields<Light>& f);

    glm::vec3 direction() const; // unit, the way the light travels
    static Light* MainOf(const Scene& scene);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace th
