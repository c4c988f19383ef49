// Stepping 10,000 tweens against the same work done by hand: 10,000 eased
// lerps written to the same transforms. Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace {

// Compares one step of the tween system over 10,000 looping moves with a plain loop that eases the
// same positions back and forth. Each benchmark builds its own World, so neither starts from
// positions the other left. End points, durations and the 1/60 s step are the same in both, and a
// change to one has to be made in the other for main's ratio to hold.
constexpr int kCount = 10000;
constexpr float kFrame = 1.0f / 60.0f;

struct World {
    th::Scene scene;
    std::vector<th::Transform*> transforms;
    World() {
        transforms.reserve(kCount);
        for (int i = 0; i < kCount; ++i)
            transforms.push_back(&scene.CreateObject("o")->transform());
    }
};

void BM_TweenStep(benchmark::State& state) {
    World w;
    th::TweenSystem& tweens = th::TweenSystem::Of(w.scene);
    tweens.Reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        // Durations run from 1 s to 1.9999 s, which spreads the turning points over many frames.
        th::Tween::LocalMove(*w.transforms[i], {1.0f, static_cast<float>(i), 2.0f}, 1.0f + 0.0001f * i)
            .SetLoops(-1, th::LoopType::Yoyo);
    }
    for (auto _ : state) {
        tweens.Step(kFrame, kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TweenStep)->Unit(benchmark::kMicrosecond);

// What a hand-written loop would do for the same motion: keep a clock per
// object, ping-pong it, ease it and write the position.
void BM_DirectLerpBaseline(benchmark::State& state) {
    World w;
    struct Motion {
        glm::vec3 from, to;
        float elapsed, duration;
        bool backward;
    };
    std::vector<Motion> motions;
    motions.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        motions.push_back(
            {w.transforms[i]->localPosition(), {1.0f, static_cast<float>(i), 2.0f}, 0, 1.0f + 0.0001f * i, false});
    }
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            Motion& m = motions[i];
            m.elapsed += kFrame;
            if (m.elapsed >= m.duration) {
                // Keeps the remainder, so no time is lost at a turn: 1.01 s into a 1 s move
                // becomes 0.01 s of the way back. One subtraction is enough because a step is far
                // shorter than the shortest duration.
                m.elapsed -= m.duration;
                m.backward = !m.backward;
            }
            const float t = m.elapsed / m.duration;
            // Going back, the curve is read from its end, so at t = 0.75 it takes the eased value
            // of 0.25 and retraces the way out.
            const float p = th::EvaluateEase(th::Ease::OutQuad, m.backward ? 1 - t : t);
            w.transforms[i]->SetLocalPosition(glm::mix(m.from, m.to, p));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DirectLerpBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(
        argc, argv,
        [](const th::bench::TimesReporter& t) {
            if (const double r = t.Ratio("BM_TweenStep", "BM_DirectLerpBaseline"); r > 0)
                std::printf("tween step / direct lerp: %.2f\n", r);
        },
        false);
}
