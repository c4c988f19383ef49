#pragma once
#include <cstdint>

namespace th {

// Game time (scaled, stops at scale 0) and real time. The frame loop is the
// only writer; everything else reads.
class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr int kDefaultMaxFixedSteps = 8;
    // Longest game step one frame may take, so a hitch does not teleport things.
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

    static float deltaTime();         // scaled; the fixed step inside FixedUpdate
    static float unscaledDeltaTime(); // real seconds of this frame
    static float time();              // game clock
    static float unscaledTime();      // real clock
    static float fixedDeltaTime() { return kFixedDeltaTime; }
    static float timeScale();
    static void SetTimeScale(float scale);
    static std::uint64_t frameCount();
    // Between BeginFrame and EndFrame; false while a scene is being built or
    // a pause or quit is dispatched between frames.
    static bool inFrame();
    static bool inFixedStep();
    static int maxFixedStepsPerFrame();
    static void SetMaxFixedStepsPerFrame(int steps);

    // Frame loop only.
    static void Reset();
    static void BeginFrame(float realDelta);
    static void SetInFixedStep(bool inside);
    static void EndFrame();
};

} // namespace th
