// What the renderer's CPU side costs per frame for 2,000 renderers when all
// of them move, against the same 2,000 standing still, in the same run. The
// GL driver is Mesa's no-op one (GALLIUM_NOOP=1, unless the environment says
// otherwise), so only submission is measured, not the rasteriser. Mesa 22's
// threaded context crashes the no-op driver on the first buffer update of a
// buffer a draw used, so the driver runs on this thread (GALLIUM_THREAD=0).
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/Scene.h"

namespace {

using namespace th;

// Builds one offscreen scene of small meshes and times Renderer::DrawFrame on it, first with
// nothing touched, then with all the objects moved before the draw, and last the moves alone with
// their matrices read back. GetWorld builds the scene on first use and the three benchmarks share
// it, so the moving ones leave their displaced objects to whatever runs next. main sets the
// driver's environment before that first use, prints the ratios from the CPU times, and tears the
// scene and window down before it returns.
constexpr int kRenderers = 2000;

// renderer and moving are borrowed pointers into scene, and the mesh renderers are handed raw
// pointers from meshes and materials, so neither vector may drop an entry while the scene still
// draws.
struct World {
    std::unique_ptr<Window> window;
    std::unique_ptr<Scene> scene;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<Transform*> moving;
    // Rest positions, parallel to moving by index: home[i] belongs to moving[i].
    std::vector<glm::vec3> home;
    Renderer* renderer = nullptr;
    // Stays false on both early returns of the builder, and the benchmarks skip themselves on it.
    bool ok = false;
};

World& GetWorld() {
    // The static runs the builder once. A failed build is kept too, so later benchmarks skip
    // instead of trying again.
    static World w = [] {
        World x;
        Screen::SetSize(Screen::kReferenceWidth / 4, Screen::kReferenceHeight / 4);
        WindowOptions o;
        o.offscreen = true;
        o.width = Screen::width();
        o.height = Screen::height();
        o.drivesScreenSize = false;
        x.window = Window::Create(o);
        if (!x.window) return x;
        x.scene = std::make_unique<Scene>();
        x.renderer = x.scene->AddSystem(std::make_unique<Renderer>(*x.scene));
        if (!x.renderer->ok()) return x;
        x.renderer->SetDrawOnDemand(true); // Frame steps the scene only; the bench draws
        auto* cam = x.scene->CreateObject("Camera")->AddComponent<Camera>();
        cam->transform().SetPositionAndRotation({0, 130, -40}, Math::Euler(65, 0, 0));
        cam->farClipPlane = 500;
        x.scene->CreateObject("Sun")->AddComponent<Light>()->transform().SetRotation(Math::Euler(50, 30, 0));
        x.meshes.push_back(Mesh::Box(glm::vec3(1)));
        x.meshes.push_back(Mesh::Cone());
        x.meshes.push_back(Mesh::Cylinder());
        for (int i = 0; i < 8; ++i)
            x.materials.push_back(Material::Create(Material::Kind::Lit, Color::FromHex(0x204080u + i * 0x101010u)));
        // A field of trees, rocks and pickups: 2,000 renderers in 24 batches, all in view.
        for (int i = 0; i < kRenderers; ++i) {
            SceneObject* o = x.scene->CreateObject("Thing");
            // Fifty columns and forty rows, 1.2 apart: x runs from -30 to 28.8 and z from 0 to
            // 46.8 (i = 1999 gives column 49, row 39).
            const glm::vec3 p{(i % 50) * 1.2f - 30.0f, 0, (i / 50) * 1.2f};
            o->transform().SetPosition(p);
            o->transform().SetLocalScale(glm::vec3(0.5f));
            auto* r = o->AddComponent<MeshRenderer>();
            // 3 and 8 share no factor, so the mesh and material indices run through all 24 pairs
            // before repeating: i = 24 gets the same pair as i = 0.
            r->mesh = x.meshes[static_cast<std::size_t>(i % 3)].get();
            r->materials = {x.materials[static_cast<std::size_t>(i % 8)].get()};
            x.moving.push_back(&o->transform());
            x.home.push_back(p);
        }
        // One draw before ok is set keeps first-draw work out of the timed loops.
        x.renderer->DrawFrame();
        x.ok = true;
        return x;
    }();
    return w;
}

// Sets each position from its home, not from the last one, so rounding never adds up. The index
// shifts the phase by one radian per object, and heights stay within 0.2 of home.
void Move(World& w, float t) {
    for (std::size_t i = 0; i < w.moving.size(); ++i)
        w.moving[i]->SetPosition(w.home[i] + glm::vec3(0, 0.2f * std::sin(t + static_cast<float>(i)), 0));
}

void BM_StillRenderers(benchmark::State& state) {
    World& w = GetWorld();
    if (!w.ok) return state.SkipWithError("no GL context");
    for (auto _ : state)
        w.renderer->DrawFrame();
    // Read after the loop, so the counters show what stats() holds after the last draw.
    state.counters["sent"] = w.renderer->stats().instancesSent;
    state.counters["drawn"] = w.renderer->stats().renderersDrawn;
    state.counters["sorts"] = w.renderer->stats().drawListSorts;
}
BENCHMARK(BM_StillRenderers)->Unit(benchmark::kMicrosecond);

void BM_MovingRenderers(benchmark::State& state) {
    World& w = GetWorld();
    if (!w.ok) return state.SkipWithError("no GL context");
    float t = 0;
    for (auto _ : state) {
        // t grows before the call, so even the first timed frame writes new positions.
        Move(w, t += 0.1f);
        w.renderer->DrawFrame();
    }
    state.counters["sent"] = w.renderer->stats().instancesSent;
    state.counters["drawn"] = w.renderer->stats().renderersDrawn;
    state.counters["sorts"] = w.renderer->stats().drawListSorts;
}
BENCHMARK(BM_MovingRenderers)->Unit(benchmark::kMicrosecond);

// The moving bench's own transform writes, without drawing.
void BM_MovingWithoutDrawing(benchmark::State& state) {
    World& w = GetWorld();
    if (!w.ok) return state.SkipWithError("no GL context");
    float t = 0;
    for (auto _ : state) {
        Move(w, t += 0.1f);
        // Reading each matrix brings in work a setter may have put off, which DrawFrame would
        // otherwise be charged for.
        for (Transform* tr : w.moving)
            benchmark::DoNotOptimize(tr->localToWorldMatrix());
    }
}
BENCHMARK(BM_MovingWithoutDrawing)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already in the environment. Both calls must come before GetWorld
    // creates the GL context.
    setenv("GALLIUM_NOOP", "1", 0);
    setenv("GALLIUM_THREAD", "0", 0);
    th::Log::SetMinLevel(th::LogLevel::Warning);
    const int status = th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        const double still = t.CpuMs("BM_StillRenderers");
        const double moving = t.CpuMs("BM_MovingRenderers");
        const double moves = t.CpuMs("BM_MovingWithoutDrawing");
        // Guards the divisions by still. With moving 3 ms, moves 1 ms and still 0.5 ms, the line
        // shows 6.00x and 4.00x.
        if (still > 0 && moving > 0) {
            std::printf("\nSubmission of %d renderers (GALLIUM_NOOP=%s), CPU per frame: moving %.3f ms (%.3f ms of it "
                        "the transforms), still %.3f ms; ratio %.2fx (%.2fx without the transforms)\n",
                        kRenderers, std::getenv("GALLIUM_NOOP"), moving, moves, still, moving / still,
                        (moving - moves) / still);
        }
    });
    // The scene goes first because its renderer draws through the window's context.
    GetWorld().scene.reset();
    GetWorld().window.reset();
    return status;
}
