#include "engine/camera/CameraBrain.h"

#include "engine/camera/CameraSystem.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/data/Reflect.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace th {

TH_REGISTER_TYPE(CameraBrain, void)

void CameraBlendDefinition::Reflect(Fields<CameraBlendDefinition>& f) {
    f.Enum<Style>({{"Cut", Style::Cut}, {"EaseInOut", Style::EaseInOut}})
        .Field("style", &CameraBlendDefinition::style)
        .Field("time", &CameraBlendDefinition::time);
}

void CameraBrain::Reflect(Fields<CameraBrain>& f) {
    f.Field("defaultBlend", &CameraBrain::defaultBlend).Field("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
}

namespace {
// Smooth at both ends: 0 at 0, 1/2 at 1/2, 1 at 1, no speed at either end.
float EaseInOut(float t) {
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

float CameraBrain::defaultBlendDuration() const {
    if (defaultBlend.style == CameraBlendDefinition::Style::Cut) return 0;
    // A negative or NaN time from a scene file is a cut, not a blend that never ends.
    return defaultBlend.time > 0 ? defaultBlend.time : 0;
}

VirtualCamera* CameraBrain::activeVirtualCamera() const {
    if (const CameraSystem* s = scene().GetSystem<CameraSystem>()) return s->Live();
    return nullptr;
}

bool CameraBrain::isBlending() const {
    return blendDuration_ > 0;
}

float CameraBrain::blendProgress() const {
    return blendDuration_ > 0 ? blendElapsed_ / blendDuration_ : 1.0f;
}

void CameraBrain::OnEnable() {
    CameraSystem::Of(scene()).Add(*this);
}

void CameraBrain::OnDisable() {
    if (CameraSystem* s = scene().GetSystem<CameraSystem>()) s->Remove(*this);
    // Enabled again later, it shows its live camera at once.
    hasOutput_ = false;
    blendDuration_ = 0;
}

void CameraBrain::ManualUpdate(float seconds) {
    VirtualCamera* live = activeVirtualCamera();
    if (!live) {
        // Nothing to show: the camera stays where it was; the next live camera
        // blends from there.
        live_ = {};
        blendDuration_ = 0;
        return;
    }
    if (live != live_.Get()) {
        const float duration = defaultBlendDuration();
        if (hasOutput_ && duration > 0) {
            // From wherever the camera is now, a running blend included.
            // The blend starts moving this frame, as a tween started with it does.
            blendFrom_ = output_;
            blendElapsed_ = seconds > 0 ? seconds : 0;
            blendDuration_ = duration;
        } else {
            blendDuration_ = 0;
        }
        live_ = Ref<VirtualCamera>(live);
    } else if (blendDuration_ > 0 && seconds > 0) {
        blendElapsed_ += seconds;
    }
    if (blendDuration_ > 0 && blendElapsed_ >= blendDuration_) blendDuration_ = 0;

    const CameraState target = live->state();
    if (blendDuration_ > 0)
        Place(CameraState::Lerp(blendFrom_, target, EaseInOut(blendElapsed_ / blendDuration_)));
    else
        Place(target);
}

void CameraBrain::Place(const CameraState& s) {
    output_ = s;
    hasOutput_ = true;
    transform().SetPositionAndRotation(s.position, s.rotation);
    if (Camera* c = GetComponent<Camera>()) c->fieldOfView = s.fieldOfView;
}

} // namespace th
