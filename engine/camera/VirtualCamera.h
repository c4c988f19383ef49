#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/camera/CameraState.h"
#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;
class CameraNoise;
class SceneObject;

// A camera the brain can blend to: it places its own object every frame
// (following a target with a world offset, looking at a target or keeping
// the orientation it was given), and asks for a lens. The enabled one with
// the highest priority is live; among equals the one enabled last.
class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<SceneObject> follow;   // none: stays where it is placed
    glm::vec3 followOffset{0}; // world units, added to the target's position
    Ref<SceneObject> lookAt;   // none: keeps its own orientation
    float fieldOfView = 60.0f; // vertical, degrees

    // The noise stage on the same object, or null.
    CameraNoise* noise() const;

    // Follows and looks for this frame and moves the noise along by
    // `noiseSeconds`; the camera system calls it once per frame before the
    // brains read the state.
    void UpdateCameraState(float noiseSeconds);
    // What this camera asks for: its object's placement and its lens, the
    // noise added.
    CameraState state() const { return state_; }

    // Enabling order: larger is more recent.
    std::uint64_t activationSequence() const { return activationSequence_; }

    static void Reflect(Fields<VirtualCamera>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class CameraSystem;
    CameraState state_;
    std::uint64_t activationSequence_ = 0;
    std::uint32_t systemSlot_ = 0xFFFFFFFFu;
};

} // namespace th
