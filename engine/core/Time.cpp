/*
 * Holds one process-wide clock that a frame loop drives: BeginFrame advances both clocks,
 * SetInFixedStep brackets the fixed steps and EndFrame counts the frame. The getters read that
 * state, so deltaTime gives 0.02 during a fixed step and the scaled frame delta otherwise. Totals
 * add up as doubles and are narrowed to float on reading.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace th {
namespace {
struct Clock {
    float scale = 1.0f;
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    std::uint64_t frame = 0;
    bool inFixed = false;
    bool inFrame = false;
    int maxFixed = Time::kDefaultMaxFixedSteps;
};
Clock g_clock;
} // namespace

float Time::deltaTime() {
    return g_clock.inFixed ? kFixedDeltaTime : g_clock.delta;
}
float Time::unscaledDeltaTime() {
    return g_clock.unscaledDelta;
}
float Time::time() {
    return static_cast<float>(g_clock.time);
}
float Time::unscaledTime() {
    return static_cast<float>(g_clock.unscaledTime);
}
float Time::timeScale() {
    return g_clock.scale;
}
void Time::SetTimeScale(float scale) {
    g_clock.scale = std::max(0.0f, scale);
}
std::uint64_t Time::frameCount() {
    return g_clock.frame;
}
bool Time::inFrame() {
    return g_clock.inFrame;
}
bool Time::inFixedStep() {
    return g_clock.inFixed;
}
int Time::maxFixedStepsPerFrame() {
    return g_clock.maxFixed;
}
void Time::SetMaxFixedStepsPerFrame(int steps) {
    g_clock.maxFixed = std::max(1, steps);
}

void Time::Reset() {
    g_clock = Clock{};
}

void Time::BeginFrame(float realDelta) {
    realDelta = std::max(0.0f, realDelta);
    g_clock.inFrame = true;
    g_clock.unscaledDelta = realDelta;
    // The cap applies before the scale: 0.5 real seconds at scale 2 give about 0.667 game seconds,
    // while unscaledDelta keeps 0.5.
    g_clock.delta = std::min(realDelta, kMaximumDeltaTime) * g_clock.scale;
    g_clock.unscaledTime += realDelta;
    g_clock.time += g_clock.delta;
}

void Time::SetInFixedStep(bool inside) {
    g_clock.inFixed = inside;
}
void Time::EndFrame() {
    ++g_clock.frame;
    g_clock.inFrame = false;
}

} // namespace th
