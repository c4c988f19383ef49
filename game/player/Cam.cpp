#include "game/player/Cam.h"

#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace th {

TH_REGISTER_TYPE(Cam, QLBehaviour)

void Cam::Reflect(Fields<Cam>& f) {
    f.Field("qlCamera", &Cam::qlCamera).Field("vCam", &Cam::vCam).Field("vCamBuilder", &Cam::vCamBuilder);
}

void Cam::Awake() {
    QLBehaviour::Awake();
    SetCam(this);
    if (qlCamera) {
        _brain = Ref<CameraBrain>(qlCamera->GetComponent<CameraBrain>());
        if (!_brain) Log::Error("Cam: no CameraBrain on the qlCamera object " + qlCamera->object().Path());
    } else {
        Log::Error("Cam: qlCamera is not set");
    }
    // The game starts on the play camera.
    if (vCamBuilder) vCamBuilder->SetEnabled(false);
}

void Cam::SetBuilderCam(bool value) {
    if (!vCamBuilder) {
        Log::Error("Cam: vCamBuilder is not set");
        return;
    }
    // Placing the builder camera above the character comes with the player.
    vCamBuilder->SetEnabled(value);
}

void Cam::Shake(float intensity, float frequency, float time) {
    if (_shakeCoroutine != 0) StopRoutine(_shakeCoroutine);
    _shakeCoroutine = 0;
    const RoutineId id = StartRoutine(_Shake(intensity, frequency, time));
    // A shake that could not start, or ended at once, leaves no handle.
    if (id != 0 && scene().routines().IsRunning(id)) _shakeCoroutine = id;
}

Routine Cam::_Shake(float intensity, float frequency, float time) {
    CameraBrain* b = brain();
    VirtualCamera* live = b ? b->activeVirtualCamera() : nullptr;
    Ref<CameraNoise> stage(live ? live->noise() : nullptr);
    if (!stage) {
        Log::Error(live ? "Cam: the live camera " + live->object().Path() + " has no CameraNoise to shake"
                        : std::string("Cam: no live virtual camera to shake"));
        co_return;
    }
    stage->amplitudeGain = intensity;
    stage->frequencyGain = frequency;
    co_await WaitSeconds(time);
    if (stage) {
        stage->amplitudeGain = 0;
        stage->frequencyGain = 0;
    }
    _shakeCoroutine = 0;
}

} // namespace th
