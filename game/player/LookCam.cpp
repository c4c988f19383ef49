#include "game/player/LookCam.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "game/player/Cam.h"

namespace th {

TH_REGISTER_TYPE(LookCam, QLBehaviour)

void LookCam::Reflect(Fields<LookCam>&) {}

void LookCam::PreRender() {
    const Cam* rig = CAM.Get();
    if (!rig || !rig->qlCamera) return;
    const Transform& camera = rig->qlCamera->transform();
    const glm::vec3 back = -camera.forward();
    // Looking straight down (the builder camera) the world's up gives no
    // heading. The billboard then takes its top toward the screen's bottom:
    // the cost panels turn their face half a turn in Build mode, which puts
    // them upright on screen.
    const bool vertical = std::abs(glm::dot(back, Math::kUp)) > 0.999f;
    transform().SetRotation(Math::LookRotation(back, vertical ? -camera.up() : Math::kUp));
}

} // namespace th
