#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;
struct CameraState;

// The noise stage of a virtual camera on the same object: Perlin noise on
// its position (along the camera's own axes) and rotation. The profile says
// how far and how fast at gains 1; the gains scale it. Both gains are 0 at
// rest, and an amplitude gain of 0 leaves the camera exactly where it is.
class CameraNoise : public Component {
public:
    float amplitudeGain = 0;
    float frequencyGain = 0;
    // Profile: the largest offsets at amplitude gain 1.
    glm::vec3 positionAmplitude{0.25f, 0.25f, 0.1f}; // world units, camera axes
    glm::vec3 rotationAmplitude{1.0f, 1.0f, 0.5f};   // degrees: pitch, yaw, roll
    // Noise cycles per second at frequency gain 1.
    float frequency = 10;
    // Picks where in the noise field this stage reads, so two cameras with
    // the same profile do not shake in step.
    int seed = 0;

    // Moves the noise along by `seconds` at the current frequency gain.
    void Advance(float seconds);
    // Adds this frame's offsets to `state` (nothing at amplitude gain 0).
    void Apply(CameraState& state) const;
    float phase() const { return phase_; }

    static void Reflect(Fields<CameraNoise>& f);

private:
    float phase_ = 0;
};

} // namespace th
