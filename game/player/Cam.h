#pragma once
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "game/core/QLBehaviour.h"

namespace th {

// The camera rig: the main camera with its brain, the play camera (live
// whenever the builder camera is off) and the builder camera, which comes in
// above the character for building. Reached through CAM.
class Cam : public QLBehaviour {
public:
    Ref<Camera> qlCamera;
    Ref<VirtualCamera> vCam;
    Ref<VirtualCamera> vCamBuilder;

    // The brain on qlCamera's object, found at creation.
    CameraBrain* brain() const { return _brain.Get(); }

    // true: the builder camera jumps to 35 units above the character and goes
    // live; false: it goes off where it stands. The brain blends either way.
    void SetBuilderCam(bool value);
    // Shakes the live camera's noise stage at these gains for `time` game
    // seconds, replacing a shake still running.
    void Shake(float intensity, float frequency, float time);
    // The shake routine, not started.
    Routine _Shake(float intensity, float frequency, float time);

    // The running shake's handle, 0 when none runs.
    RoutineId shakeRoutine() const { return _shakeCoroutine; }

    static constexpr float kBuilderHeight = 35.0f;

    static void Reflect(Fields<Cam>& f);

protected:
    void Awake() override;

private:
    Ref<CameraBrain> _brain;
    RoutineId _shakeCoroutine = 0;
    Ref<CameraNoise> _shakeStage; // the noise stage the running shake drives
};

} // namespace th
