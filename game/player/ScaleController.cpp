#include "game/player/ScaleController.h"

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
    // Not wired yet: the builder camera comes with the camera rig.
}

TH_REGISTER_TYPE(ScaleController, ControlHandler)

} // namespace th
