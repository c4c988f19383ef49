/*
 * Puts a transform back to its neutral pose, in local or world terms.
 */
#include "game/util/QLTransformExtensions.h"

namespace th {

Transform& QLTransformExtensions::ResetLocalTransform(Transform& t) {
    t.SetLocalPosition(glm::vec3(0.0f));
    // glm::quat takes w first, so this is the identity.
    t.SetLocalRotation(glm::quat(1, 0, 0, 0));
    t.SetLocalScale(glm::vec3(1.0f));
    return t;
}

Transform& QLTransformExtensions::ResetWorldTransform(Transform& t) {
    t.SetPosition(glm::vec3(0.0f));
    t.SetRotation(glm::quat(1, 0, 0, 0));
    // Still local: a scaled parent keeps scaling the object.
    t.SetLocalScale(glm::vec3(1.0f));
    return t;
}

} // namespace th
