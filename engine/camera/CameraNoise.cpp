#include "engine/camera/CameraNoise.h"

#include <cmath>

// The noise is ours alone: stb_perlin's implementation lives here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>
#pragma GCC diagnostic pop

#include "engine/camera/CameraState.h"
#include "engine/core/Math.h"
#include "engine/data/Reflect.h"

namespace th {

TH_REGISTER_TYPE(CameraNoise, void)

void CameraNoise::Reflect(Fields<CameraNoise>& f) {
    f.Field("amplitudeGain", &CameraNoise::amplitudeGain)
        .Field("frequencyGain", &CameraNoise::frequencyGain)
        .Field("positionAmplitude", &CameraNoise::positionAmplitude)
        .Field("rotationAmplitude", &CameraNoise::rotationAmplitude)
        .Field("frequency", &CameraNoise::frequency)
        .Field("seed", &CameraNoise::seed);
}

namespace {
// stb_perlin repeats every 256 units along each axis, so the phase is kept
// inside one period: a long session never loses float precision there.
constexpr float kPeriod = 256.0f;

// One channel of noise in about -1..1; channels read lines of the field far
// apart from each other.
float Channel(float phase, int seed, int channel) {
    const float y = static_cast<float>((seed * 6 + channel) % 256) + 0.5f;
    const float z = static_cast<float>(channel) * 37.0f + 0.25f;
    return stb_perlin_noise3(phase, y, z, 0, 0, 0);
}
} // namespace

void CameraNoise::Advance(float seconds) {
    const float step = seconds * frequency * frequencyGain;
    if (!std::isfinite(step)) return;
    phase_ = std::fmod(phase_ + step, kPeriod);
    if (phase_ < 0) phase_ += kPeriod;
}

void CameraNoise::Apply(CameraState& state) const {
    if (amplitudeGain == 0) return;
    const int s = seed < 0 ? -seed : seed;
    const glm::vec3 move{Channel(phase_, s, 0), Channel(phase_, s, 1), Channel(phase_, s, 2)};
    const glm::vec3 turn{Channel(phase_, s, 3), Channel(phase_, s, 4), Channel(phase_, s, 5)};
    state.position += state.rotation * (move * positionAmplitude * amplitudeGain);
    state.rotation = state.rotation * Math::Euler(turn * rotationAmplitude * amplitudeGain);
}

} // namespace th
