// Stepping 1,000 animators that play a looping shake (a rotation and a scale
// curve on a child) against the same sampling written by hand; and 1,000
// idle animators (a state without curves), the common case of a forest.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Math.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kCount = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// The order of the curves matters: rotation goes in first and scale second, and the hand-sampled
// baseline picks them out by index.
std::unique_ptr<th::AnimationClip> MakeShake() {
    auto clip = std::make_unique<th::AnimationClip>();
    clip->length = 0.3f;
    th::AnimationClip::Curve rot{"Model", th::AnimationClip::Property::LocalEulerAngles, {}, true};
    const float times[] = {0, 0.06f, 0.14f, 0.22f, 0.3f};
    const float z[] = {0, 9, -6, 3, 0};
    // The two arrays pair up by index, so the bound of 5 has to follow their length: key 1 is a 9
    // degree tilt about z at 0.06 s.
    for (int i = 0; i < 5; ++i)
        rot.keys.push_back({times[i], {0, 0, z[i]}, {1, 0, 0, 0}, th::Ease::InOutQuad});
    th::AnimationClip::Curve scale{"Model", th::AnimationClip::Property::LocalScale, {}, true};
    scale.keys.push_back({0, {1, 1, 1}, {1, 0, 0, 0}, th::Ease::OutQuad});
    scale.keys.push_back({0.07f, {1.08f, 0.9f, 1.08f}, {1, 0, 0, 0}, th::Ease::Linear});
    scale.keys.push_back({0.3f, {1, 1, 1}, {1, 0, 0, 0}, th::Ease::Linear});
    clip->curves = {rot, scale};
    return clip;
}

// The states point at the clip and the animators at the controller, both owned here, so a World
// has to outlive the loop that steps its animators.
struct World {
    th::Scene scene;
    std::unique_ptr<th::AnimationClip> clip = MakeShake();
    th::AnimatorController controller;
    std::vector<th::Animator*> animators;
    std::vector<th::Transform*> models;
    explicit World(bool playing) {
        th::AnimatorController::State idle;
        idle.name = "Idle";
        th::AnimatorController::State shake;
        shake.name = "Shake";
        shake.clip = clip.get();
        controller.states = {idle, shake};
        controller.parameters.push_back({"Speed", th::AnimatorController::ParameterType::Float, 1, 0, false});
        controller.defaultState = playing ? "Shake" : "Idle";
        for (int i = 0; i < kCount; ++i) {
            th::SceneObject* root = scene.CreateObject("Source");
            // The child's name has to match the "Model" written in the curves, since that is the
            // object they address.
            models.push_back(&scene.CreateObject("Model", root)->transform());
            auto* a = root->AddComponent<th::Animator>();
            a->controller = &controller;
            // Offsets run from 0 to 0.0999 s, about a third of the 0.3 s clip.
            a->Step(0.0001f * static_cast<float>(i)); // bound, and out of step with each other
            animators.push_back(a);
        }
    }
};

void BM_AnimatorStep(benchmark::State& state) {
    World w(true);
    for (auto _ : state) {
        for (th::Animator* a : w.animators) {
            // Setting the parameter is inside the timed loop, so its cost counts towards the
            // animator's side of the ratio; the baseline has no counterpart.
            a->SetFloat("Speed", 1);
            a->Step(kFrame);
        }
        // Makes the compiler treat the written transforms as observed, so it can't drop the
        // stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AnimatorStep)->Unit(benchmark::kMicrosecond);

void BM_AnimatorIdle(benchmark::State& state) {
    World w(false);
    for (auto _ : state) {
        for (th::Animator* a : w.animators)
            a->Step(kFrame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AnimatorIdle)->Unit(benchmark::kMicrosecond);

// By hand: a clock per object, wrapped; the same two curves sampled with the
// same lookup and eases, written to the same transforms.
void BM_HandSampledBaseline(benchmark::State& state) {
    // Only the clip and the model transforms are used here; the animators exist but are not
    // stepped in the timed loop.
    World w(false);
    const th::AnimationClip& clip = *w.clip;
    std::vector<float> clocks(kCount);
    for (int i = 0; i < kCount; ++i)
        clocks[i] = 0.0001f * static_cast<float>(i);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            float& t = clocks[i];
            t += kFrame;
            // One subtraction is enough because a frame is far shorter than the clip: 0.295 +
            // 0.0167 gives 0.3117, which wraps to 0.0117.
            if (t >= clip.length) t -= clip.length;
            th::Transform& m = *w.models[i];
            m.SetLocalRotation(th::AnimationClip::SampleRotation(clip.curves[0], t));
            m.SetLocalScale(th::AnimationClip::SampleVector(clip.curves[1], t));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_HandSampledBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        // The names must match the registered functions. Ratio gives 0 when either side did not
        // run, for instance under a filter, and the line is then left out.
        if (const double r = t.Ratio("BM_AnimatorStep", "BM_HandSampledBaseline"); r > 0)
            std::printf("animator step / hand-sampled curves: %.2f\n", r);
        // Same denominator as above, so below 1 means an idle animator costs less than sampling
        // two curves by hand.
        if (const double r = t.Ratio("BM_AnimatorIdle", "BM_HandSampledBaseline"); r > 0)
            std::printf("idle animators / hand-sampled curves: %.2f\n", r);
    });
}
