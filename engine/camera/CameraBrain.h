#pragma once
#include <cstdint>

#include "engine/camera/CameraState.h"
#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;
class Camera;
class VirtualCamera;

// How the brain goes from one live camera to the next.
struct CameraBlendDefinition {
    enum class Style : std::uint8_t { Cut, EaseInOut };
    Style style = Style::EaseInOut;
    float time = 2; // seconds

    static void Reflect(Fields<CameraBlendDefinition>& f);
};

// On the main camera's object: picks the live virtual camera and places the
// camera (position, rotation, field of view) from it every frame, blending
// over the default blend whenever the live camera changes. A blend starts
// from wherever the camera is at that moment, so one cut short by another
// change carries on from the blended pose. Blends run on game time, like the
// tweens that go with them, unless `ignoreTimeScale`.
class CameraBrain : public Component {
public:
    CameraBlendDefinition defaultBlend;
    bool ignoreTimeScale = false;

    // 0 for a cut, else defaultBlend.time.
    float defaultBlendDuration() const;
    // The live one: the highest priority among the enabled ones, the most
    // recently enabled winning a tie; null when none is enabled.
    VirtualCamera* activeVirtualCamera() const;
    bool isBlending() const;
    // 0 to 1 through the running blend (1 when none runs).
    float blendProgress() const;

    // Picks the live camera, steps the blend by `seconds` and places the
    // camera; the camera system calls it once per frame.
    void ManualUpdate(float seconds);

    static void Reflect(Fields<CameraBrain>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class CameraSystem;
    void Place(const CameraState& s);

    Ref<VirtualCamera> live_; // the camera blended to (or shown)
    CameraState blendFrom_;   // the pose the running blend left
    CameraState output_;      // what was written last
    float blendElapsed_ = 0;
    float blendDuration_ = 0; // 0: no blend running
    bool hasOutput_ = false;  // a first live camera is a cut
    std::uint32_t systemSlot_ = 0xFFFFFFFFu;
};

} // namespace th
