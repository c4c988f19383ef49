// Cost of the touch controls per frame with ten fingers down and moving,
// against the same frame with no finger, in the same run:
// - "gesture step ratio": input's frame step and the recogniser's step with
//   the joystick's pan, a simultaneous pan and a pinch added (the joystick
//   reporting and placing its images every frame);
// - "gesture frame ratio": a whole scene frame (input, user interface,
//   recogniser, the joystick) of a small scene.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/Screen.h"
#include "engine/input/Gesture.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/player/Joystick.h"

namespace {

using namespace th;

constexpr int kFingers = 10;

glm::vec2 At(int finger, int frame) {
    const float a = static_cast<float>(frame) * 0.05f + static_cast<float>(finger);
    return {600 + 400 * std::cos(a), 1300 + 400 * std::sin(a)};
}

// A small scene: a canvas with the joystick's images, the joystick, and the
// builder's gestures beside it (a simultaneous pan and a pinch).
struct Controls {
    Controls() {
        Screen::SetSize(1248, 2688);
        Input::Reset();
        scene = std::make_unique<Scene>();
        scene->AddSystem(std::make_unique<InputSystem>());
        scene->BeginDeferAwake();
        SceneObject* canvas = scene->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto image = [&](const char* name, SceneObject* parent, float size) {
            SceneObject* o = scene->CreateObject(name, parent);
            o->AddComponent<RectTransform>()->SetSizeDelta({size, size});
            return o->AddComponent<Image>();
        };
        Image* bg = image("Bg", canvas, 440);
        Image* point = image("Point", &bg->object(), 160);
        joystick = scene->CreateObject("Player")->AddComponent<Joystick>();
        joystick->iBg = bg;
        joystick->iPoint = point;
        scene->EndDeferAwake();
        joystick->onMove().AddListener([this](glm::vec2 v, UiJoystick::e_Action) { sum += v.x; });
        drag.movementThreshold = pinch.movementThreshold = 0;
        drag.allowSimultaneous = pinch.allowSimultaneous = true;
        Frame(); // the joystick starts
        GestureRecognizer::Shared().Add(drag);
        GestureRecognizer::Shared().Add(pinch);
    }
    ~Controls() {
        GestureRecognizer::Shared().Remove(drag);
        GestureRecognizer::Shared().Remove(pinch);
        scene.reset();
        Input::Reset();
    }
    void Frame() { scene->Frame(1.0f / 60.0f); }
    void Down(int fingers) {
        for (int f = 0; f < fingers; ++f)
            Input::TouchDown(f, At(f, 0));
    }
    void Move(int fingers) {
        ++frame;
        for (int f = 0; f < fingers; ++f)
            Input::TouchMove(f, At(f, frame));
    }

    std::unique_ptr<Scene> scene;
    Joystick* joystick = nullptr;
    PanGesture drag;
    ScaleGesture pinch;
    int frame = 0;
    float sum = 0;
};

void StepOnly(benchmark::State& state, int fingers) {
    Controls c;
    c.Down(fingers);
    c.Frame();
    for (auto _ : state) {
        c.Move(fingers);
        Input::BeginFrame();
        GestureRecognizer::Shared().Step();
        benchmark::DoNotOptimize(c.sum);
    }
}
void BM_StepNoFingers(benchmark::State& state) {
    StepOnly(state, 0);
}
void BM_StepTenFingers(benchmark::State& state) {
    StepOnly(state, kFingers);
}
BENCHMARK(BM_StepNoFingers);
BENCHMARK(BM_StepTenFingers);

void WholeFrame(benchmark::State& state, int fingers) {
    Controls c;
    c.Down(fingers);
    c.Frame();
    for (auto _ : state) {
        c.Move(fingers);
        c.Frame();
        benchmark::DoNotOptimize(c.sum);
    }
}
void BM_FrameNoFingers(benchmark::State& state) {
    WholeFrame(state, 0);
}
void BM_FrameTenFingers(benchmark::State& state) {
    WholeFrame(state, kFingers);
}
BENCHMARK(BM_FrameNoFingers);
BENCHMARK(BM_FrameTenFingers);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        if (const double r = t.Ratio("BM_StepTenFingers", "BM_StepNoFingers"); r > 0)
            std::printf("gesture step ratio (ten fingers / none): %.2f (%.3f us vs %.3f us)\n", r,
                        t.RealMs("BM_StepTenFingers") * 1e3, t.RealMs("BM_StepNoFingers") * 1e3);
        if (const double r = t.Ratio("BM_FrameTenFingers", "BM_FrameNoFingers"); r > 0)
            std::printf("gesture frame ratio (ten fingers / none): %.2f (%.3f us vs %.3f us)\n", r,
                        t.RealMs("BM_FrameTenFingers") * 1e3, t.RealMs("BM_FrameNoFingers") * 1e3);
    });
}
