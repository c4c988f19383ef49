/*
 * Blends two camera poses; a t at or beyond either end returns that pose itself, so no rounding
 * enters there.
 */
#include "engine/camera/CameraState.h"

#include "engine/core/Math.h"

namespace th {

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    CameraState s;
    s.position = a.position + (b.position - a.position) * t;
    s.rotation = Math::Slerp(a.rotation, b.rotation, t);
    s.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t;
    return s;
}

} // namespace th
