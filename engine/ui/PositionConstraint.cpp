/*
 * Moves its object to, or part of the way to, a source's world position plus an offset.
 */
#include "engine/ui/PositionConstraint.h"

#include "engine/core/Math.h"
#include "engine/data/Reflect.h"

namespace th {

void PositionConstraint::Reflect(Fields<PositionConstraint>& f) {
    f.Field("source", &PositionConstraint::source)
        .Field("translationOffset", &PositionConstraint::translationOffset)
        .Field("weight", &PositionConstraint::weight)
        .Field("constraintActive", &PositionConstraint::constraintActive);
}
TH_REGISTER_TYPE(PositionConstraint, void)

void PositionConstraint::Apply() {
    SceneObject* s = source.Get();
    if (!constraintActive || !s || weight <= 0) return;
    const glm::vec3 target = s->transform().position() + translationOffset;
    const glm::vec3 now = transform().position();
    // The blend starts from the current position, so repeated calls keep closing the gap: at
    // weight 0.25, from 0 towards 8, they give 2, then 3.5.
    const glm::vec3 want = weight >= 1 ? target : glm::mix(now, target, Math::Clamp01(weight));
    if (want != now) transform().SetPosition(want);
}

} // namespace th
