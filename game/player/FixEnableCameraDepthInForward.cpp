/*
 * Adds the depth flag to the main camera's texture mode once, at start, reaching the camera
 * through the rig in CAM.
 */
#include "game/player/FixEnableCameraDepthInForward.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/player/Cam.h"

namespace th {

TH_REGISTER_TYPE(FixEnableCameraDepthInForward, QLBehaviour)

void FixEnableCameraDepthInForward::Reflect(Fields<FixEnableCameraDepthInForward>&) {}

void FixEnableCameraDepthInForward::Start() {
    // Cam::Awake sets CAM, so it must have run by now; there is no second try after the error.
    const Cam* rig = CAM.Get();
    if (!rig || !rig->qlCamera) {
        Log::Error("FixEnableCameraDepthInForward: no main camera (CAM or its qlCamera is missing)");
        return;
    }
    rig->qlCamera->depthTextureMode |= Camera::Depth;
}

} // namespace th
