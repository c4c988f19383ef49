/*
 * Turns follow and look targets into a camera pose once a frame. Enabling registers the component
 * with the scene's CameraSystem, and disabling takes it out. UpdateCameraState moves the object
 * itself, then copies the placement into state_, the value handed out by state().
 */
#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include "engine/camera/CameraNoise.h"
#include "engine/camera/CameraSystem.h"
#include "engine/core/Math.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Scene.h"

namespace th {

TH_REGISTER_TYPE(VirtualCamera, void)

void VirtualCamera::Reflect(Fields<VirtualCamera>& f) {
    f.Field("priority", &VirtualCamera::priority)
        .Field("follow", &VirtualCamera::follow)
        .Field("followOffset", &VirtualCamera::followOffset)
        .Field("lookAt", &VirtualCamera::lookAt)
        .Field("fieldOfView", &VirtualCamera::fieldOfView);
}

CameraNoise* VirtualCamera::noise() const {
    return GetComponent<CameraNoise>();
}

void VirtualCamera::OnEnable() {
    CameraSystem::Of(scene()).Add(*this);
}

void VirtualCamera::OnDisable() {
    // Looked up without Of, so disabling never adds a system to the scene.
    if (CameraSystem* s = scene().GetSystem<CameraSystem>()) s->Remove(*this);
}

void VirtualCamera::UpdateCameraState(float noiseSeconds) {
    Transform& t = transform();
    // Position goes first, since the look direction is measured from it.
    if (const SceneObject* target = follow.Get()) t.SetPosition(target->transform().position() + followOffset);
    if (const SceneObject* target = lookAt.Get()) {
        // Standing on the target keeps the last orientation; straight above
        // or below it the camera keeps its heading (its own up as the hint).
        const glm::vec3 dir = Math::Normalize(target->transform().position() - t.position());
        if (dir != glm::vec3(0)) {
            // A dot product of 0.9999 is about 0.8 degrees off vertical.
            const glm::vec3 up = std::abs(glm::dot(dir, Math::kUp)) < 0.9999f ? Math::kUp : t.up();
            t.SetRotation(Math::LookRotation(dir, up));
        }
    }
    state_.position = t.position();
    state_.rotation = t.rotation();
    state_.fieldOfView = fieldOfView;
    if (CameraNoise* n = noise(); n && n->isActiveAndEnabled()) {
        n->Advance(noiseSeconds);
        // Noise goes into the copy only; on the transform, a camera without targets would drift as
        // offsets piled up.
        n->Apply(state_);
    }
}

} // namespace th
