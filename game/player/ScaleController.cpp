#include "game/player/ScaleController.h"

#include "engine/camera/VirtualCamera.h"
#include "engine/scene/Transform.h"
#include "game/player/Cam.h"

namespace th {

void ScaleController::Reflect(Fields<ScaleController>& f) {
    f.Field("maxHeight", &ScaleController::maxHeight).Field("minHeight", &ScaleController::minHeight);
}

std::unique_ptr<Gesture> ScaleController::InitGesture() {
    auto scale = std::make_unique<ScaleGesture>();
    scale->movementThreshold = 0;
    _scaleG = scale.get();
    return scale;
}

void ScaleController::OnGestureUpdated(Gesture& g) {
    if (g.state() != GestureState::Executing || !_scaleG) return;
    // The rig is a required part of the scene; without it there is nothing to move.
    VirtualCamera* builder = CAM ? CAM->vCamBuilder.Get() : nullptr;
    if (!builder) return;
    Transform& t = builder->transform();
    const glm::vec3 p = t.position();
    // Spreading (m > 1) lowers the camera, pinching raises it. The minimum is
    // checked first, so limits set the wrong way round still give a height.
    float h = p.y - _scaleG->zoomAmount();
    if (h < minHeight)
        h = minHeight;
    else if (h > maxHeight)
        h = maxHeight;
    t.SetPosition({p.x, h, p.z});
}

TH_REGISTER_TYPE(ScaleController, ControlHandler)

} // namespace th
