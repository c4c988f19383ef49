#include "game/player/Cam.h"

#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/player/Character.h"
#include "game/player/Player.h"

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
    if (value) {
        // Every build starts 35 units above the character's ground spot,
        // whatever height the pinch left the camera at.
        const Player* player = PLAYER.Get();
        const Character* character = player ? player->character.Get() : nullptr;
        if (character) {
            const glm::vec3 at = character->transform().position();
            vCamBuilder->transform().SetPosition({at.x, kBuilderHeight, at.z});
        } else {
            Log::Error("Cam: no PLAYER character to place the builder camera over");
        }
    }
    // Off, it stays where it was: the brain blends away from there.
    vCamBuilder->SetEnabled(value);
}

void Cam::Shake(float intensity, float frequency, float time) {
    if (_shakeCoroutine != 0) {
        StopRoutine(_shakeCoroutine);
        // The cut-short shake would leave its camera shaking for good once
        // another camera is live; the new shake sets the gains it wants.
        if (CameraNoise* stage = _shakeStage.Get()) {
            stage->amplitudeGain = 0;
            stage->frequencyGain = 0;
        }
    }
    _shakeCoroutine = 0;
    _shakeStage = {};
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
    _shakeStage = stage;
    stage->amplitudeGain = intensity;
    stage->frequencyGain = frequency;
    co_await WaitSeconds(time);
    if (stage) {
        stage->amplitudeGain = 0;
        stage->frequencyGain = 0;
    }
    _shakeCoroutine = 0;
    _shakeStage = {};
}

} // namespace th
