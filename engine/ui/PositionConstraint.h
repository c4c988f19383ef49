#pragma once
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;
class SceneObject;

// Keeps its object at a source object's world position plus
// `translationOffset` (world units), every frame once the cameras are placed.
// `weight` blends from where the object is (0) to the constrained spot (1).
class PositionConstraint : public Component {
public:
    Ref<SceneObject> source;
    glm::vec3 translationOffset{0, 0, 0};
    float weight = 1;
    bool constraintActive = true;

    // Applies the constraint now (PreRender does it each frame).
    void Apply();

    static void Reflect(Fields<PositionConstraint>& f);

protected:
    void PreRender() override { Apply(); }
    void OnEnable() override { Apply(); }
};

} // namespace th
