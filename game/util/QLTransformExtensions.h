#pragma once
#include "engine/scene/Transform.h"

namespace th {

// Both return the transform they were given.
struct QLTransformExtensions {
    // Local position zero, local rotation identity, local scale one.
    static Transform& ResetLocalTransform(Transform& t);
    // World position zero, world rotation identity, local scale one.
    static Transform& ResetWorldTransform(Transform& t);
};

} // namespace th
