#include "game/player/LookCam.h"

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "game/player/Cam.h"

namespace th {

TH_REGISTER_TYPE(LookCam, QLBehaviour)

void LookCam::Reflect(Fields<LookCam>&) {}

void LookCam::PreRender() {
    const Cam* rig = CAM.Get();
    if (!rig || !rig->qlCamera) return;
    const glm::vec3 back = -rig->qlCamera->transform().forward();
    transform().SetRotation(Math::LookRotation(back, Math::kUp));
}

} // namespace th
