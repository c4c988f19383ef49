// One builder-mode frame with a held object: the finger drags a ghost over
// the grid (ray against the ground, grid snap, the placer's footprint test
// and its tint; the finger sweeps +-9 units so the ghost crosses buildings),
// among 1,000 buildings packed around it, against the same frame over empty
// ground. Prints the crowded / empty ratio.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/building/Builder.h"
#include "game/building/BuilderController.h"
#include "game/building/Construction.h"
#include "game/building/ConstructionPlacer.h"

namespace {

constexpr int kBuildings = 1000;
constexpr float kFrame = 1.0f / 60.0f;

constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera"}, {"type": "CameraBrain", "defaultBlend": {"style": "Cut"}}]},
  {"name": "Cam", "components": [{"type": "Cam", "qlCamera": "Main Camera", "vCam": "Cam/vCam", "vCamBuilder": "Cam/vCamBuilder"}],
   "children": [
     {"name": "vCam", "position": [0, 20, -15], "rotation": [50, 0, 0], "components": [{"type": "VirtualCamera", "priority": 10}]},
     {"name": "vCamBuilder", "position": [0, 35, 0], "rotation": [90, 0, 0],
      "components": [{"type": "VirtualCamera", "priority": 20}, {"type": "CameraNoise"}]}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [800, 1, 800]}]},
  {"name": "Builder", "components": [{"type": "Builder", "grid": "Builder"}, {"type": "Grid", "cellSize": [1, 1, 1]}]},
  {"name": "Placer", "components": [
     {"type": "ConstructionPlacer", "mask": [8, 12],
      "_validMaterial": "materials/PlaceValid", "_invalidMaterial": "materials/PlaceInvalid"}]},
  {"name": "Controller", "components": [
     {"type": "BuilderController", "objectMask": [12], "planeMask": [0], "dragSpeed": 0.015, "dragCam": 0.25,
      "dragPercent": [0.1, 0.08], "placer": "Placer"}]}
]})";

constexpr const char* kHouse = R"({"template": {
  "name": "House", "layer": 12,
  "components": [
    {"type": "Construction", "area": {"center": [0, 1, 0], "size": [3, 2, 3]}},
    {"type": "BoxCollider", "center": [0, 1, 0], "size": [3, 2, 3]},
    {"type": "MeshRenderer", "materials": ["materials/Wall", "materials/Roof"]}]}})";

// The builder's scene with a ghost held at the origin and a finger on it;
// `crowded` packs the buildings in a square around it, 4 units apart (32 x
// 32 minus the ghost's own cells), else nothing stands there.
struct BuilderWorld {
    std::unique_ptr<th::Scene> scene;
    th::ConstructionPlacer* placer = nullptr;
    int frame = 0;

    explicit BuilderWorld(bool crowded) {
        th::Screen::SetSize(th::Screen::kReferenceWidth, th::Screen::kReferenceHeight);
        th::Input::Reset();
        th::Time::Reset();
        scene = std::make_unique<th::Scene>();
        scene->AddSystem(std::make_unique<th::InputSystem>());
        th::LoadSceneText(*scene, kScene, "bench-builder");
        th::Assets::LoadJsonText("mem/templates/House", kHouse);
        auto* house = th::Assets::Load<th::Construction>("mem/templates/House");
        th::SceneObject* parent = &th::Builder::Instance()->object();
        if (crowded) {
            int placed = 0;
            for (int x = -16; x < 16 && placed < kBuildings; ++x)
                for (int z = -16; z < 16 && placed < kBuildings; ++z) {
                    if (std::abs(x) < 2 && std::abs(z) < 2) continue; // the ghost's ground
                    th::Instantiate(*house, glm::vec3(x * 4.0f, 0, z * 4.0f), glm::quat(1, 0, 0, 0), parent);
                    ++placed;
                }
        }
        // The builder camera is live, as in Build mode.
        scene->Find("Cam/vCamBuilder")->GetComponent<th::VirtualCamera>()->SetEnabled(true);
        placer = scene->Find("Placer")->GetComponent<th::ConstructionPlacer>();
        auto* ghost = th::Instantiate(*house, glm::vec3(0), glm::quat(1, 0, 0, 0), parent);
        ghost->object().SetName("House");
        placer->SetObject(ghost);
        auto* controller = scene->Find("Controller")->GetComponent<th::BuilderController>();
        controller->SetEnabled(true);
        // Frames for the brain to cut to the builder camera and for the
        // colliders to reach the physics world.
        for (int i = 0; i < 5; ++i)
            scene->Frame(kFrame);
        // The finger comes down on the ghost, at the middle of its sweep.
        frame = 30;
        th::Input::TouchDown(0, Finger());
        scene->Frame(kFrame);
        for (int i = 0; i < 60; ++i)
            Step();
    }
    ~BuilderWorld() {
        th::Input::TouchUp(0);
        scene.reset();
        th::Input::Reset();
    }
    // The finger sweeps back and forth across the middle of the screen, so
    // the ghost crosses cells (and, crowded, buildings) every few frames.
    glm::vec2 Finger() const {
        const float t = static_cast<float>(frame % 120) / 120.0f;
        const float sweep = t < 0.5f ? t * 2 : 2 - t * 2;
        return {624.0f - 600.0f + 1200.0f * sweep, 1344.0f};
    }
    void Step() {
        ++frame;
        th::Input::TouchMove(0, Finger());
        scene->Frame(kFrame);
    }
};

void BuilderFrame(benchmark::State& state, bool crowded) {
    th::LogCapture quiet;
    BuilderWorld w(crowded);
    int invalid = 0;
    float travel = 0;
    for (auto _ : state) {
        const float x = w.placer->transform().position().x;
        w.Step();
        travel += std::abs(w.placer->transform().position().x - x);
        invalid += w.placer->valid() ? 0 : 1;
    }
    // What the frames did: the share of frames blocked, the ghost's travel per frame.
    state.counters["invalid"] = benchmark::Counter(invalid, benchmark::Counter::kAvgIterations);
    state.counters["travel"] = benchmark::Counter(travel, benchmark::Counter::kAvgIterations);
}

void BM_BuilderFrameEmpty(benchmark::State& state) {
    BuilderFrame(state, false);
}
BENCHMARK(BM_BuilderFrameEmpty)->Unit(benchmark::kMicrosecond);

void BM_BuilderFrameCrowded(benchmark::State& state) {
    BuilderFrame(state, true);
}
BENCHMARK(BM_BuilderFrameCrowded)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    th::Assets::SetRoot(TH_ASSETS_DIR);
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& r) {
        std::printf("builder frame with a held object, 1,000 buildings around / empty ground: %.2f\n",
                    r.Ratio("BM_BuilderFrameCrowded", "BM_BuilderFrameEmpty"));
    });
}
