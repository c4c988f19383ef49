// Physics queries and stepping among 1,000 colliders. A sphere overlap
// through Bullet against a brute-force distance loop over the same spheres;
// the sync and step of 1,000 static colliders that did not move against the
// same colliders all moved every step. Prints both ratios.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

// The reports in main print this number, so their text follows any change here.
constexpr int kCount = 1000;
constexpr float kSide = 100.0f; // the colliders stand in a square of this side
constexpr int kProbes = 64;
constexpr float kProbeRadius = 3.0f;

// Each benchmark builds its own World, so what one run moves or adds does not reach the next. The
// fixed seed gives them all the same layout, as long as the order of the random draws (x, z,
// radius for each collider, then the probes) stays as it is. The scene owns the objects; the
// colliders are plain pointers that die with it.
struct World {
    th::Scene scene;
    th::PhysicsWorld* physics = nullptr;
    std::vector<th::SphereCollider*> colliders;
    std::vector<glm::vec3> probes;
    World() {
        physics = &th::PhysicsWorld::Of(scene);
        th::Random rng(42);
        colliders.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            th::SceneObject* o = scene.CreateObject("c" + std::to_string(i));
            o->transform().SetPosition({rng.Range(0.0f, kSide), 0, rng.Range(0.0f, kSide)});
            auto* c = o->AddComponent<th::SphereCollider>();
            c->radius = rng.Range(0.3f, 1.0f);
            colliders.push_back(c);
        }
        for (int i = 0; i < kProbes; ++i)
            probes.push_back({rng.Range(0.0f, kSide), 0, rng.Range(0.0f, kSide)});
        // One step before any timing, so that taking in 1,000 new colliders is not charged to the
        // first timed step.
        physics->FixedStep();
    }
};

void BM_OverlapSphere(benchmark::State& state) {
    World w;
    std::vector<th::Collider*> hits;
    // Room for far more than a probe finds: 1,000 spheres on 100 x 100 units are 0.1 per square
    // unit, and a reach of about 3.65 covers some 42 square units, so about 4 hits.
    hits.reserve(64);
    std::size_t found = 0;
    int i = 0;
    for (auto _ : state) {
        found += th::Physics::OverlapSphere(w.probes[i], kProbeRadius, hits);
        // Goes round the probes, 63 back to 0, so the time is an average over many places and not
        // that of one.
        i = (i + 1) % kProbes;
        benchmark::DoNotOptimize(hits.data());
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

// Every centre against every probe, in creation order (the same order the
// query gives).
void BM_OverlapBruteForceBaseline(benchmark::State& state) {
    World w;
    // Centre and radius are copied out once, before the loop, so the baseline times the arithmetic
    // and not the component lookups. The copies hold because nothing moves here.
    struct Ball {
        glm::vec3 c;
        float r;
        th::Collider* collider;
    };
    std::vector<Ball> balls;
    for (th::SphereCollider* c : w.colliders)
        balls.push_back({c->transform().position(), c->radius, c});
    std::vector<th::Collider*> hits;
    hits.reserve(64);
    std::size_t found = 0;
    int i = 0;
    for (auto _ : state) {
        hits.clear();
        const glm::vec3 p = w.probes[i];
        for (const Ball& b : balls) {
            const glm::vec3 d = b.c - p;
            const float reach = b.r + kProbeRadius;
            // Compares squares to avoid a root, and touching counts as a hit. With a radius of 0.5
            // the reach is 3.5, so an offset of (2, 0, 2.5) gives 10.25 <= 12.25 and is a hit.
            if (glm::dot(d, d) <= reach * reach) hits.push_back(b.collider);
        }
        found += hits.size();
        i = (i + 1) % kProbes;
        benchmark::DoNotOptimize(hits.data());
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_OverlapBruteForceBaseline)->Unit(benchmark::kMicrosecond);

void BM_StepUnmoved(benchmark::State& state) {
    World w;
    for (auto _ : state)
        w.physics->FixedStep();
}
BENCHMARK(BM_StepUnmoved)->Unit(benchmark::kMicrosecond);

// The game's case: the same world with one dynamic body (the character) walking.
void BM_StepUnmovedWithOneBody(benchmark::State& state) {
    World w;
    th::SceneObject* hero = w.scene.CreateObject("hero");
    hero->transform().SetPosition({50, 0, 50});
    hero->AddComponent<th::CapsuleCollider>();
    auto* body = hero->AddComponent<th::Rigidbody>();
    // Without gravity the body stays at the height of the colliders and does not fall away from
    // them during a long run.
    body->useGravity = false;
    float vx = 1;
    for (auto _ : state) {
        body->SetVelocity({vx, 0, 0});
        // Turning round every step keeps the body near the middle of the square however many
        // iterations are run.
        vx = -vx;
        w.physics->FixedStep();
    }
}
BENCHMARK(BM_StepUnmovedWithOneBody)->Unit(benchmark::kMicrosecond);

void BM_StepAllMoved(benchmark::State& state) {
    World w;
    float dx = 0.01f;
    for (auto _ : state) {
        for (th::SphereCollider* c : w.colliders)
            c->transform().Translate({dx, 0, 0});
        // Forward one step and back the next: every collider has moved before each step, yet the
        // layout does not drift with the iteration count.
        dx = -dx;
        w.physics->FixedStep();
    }
}
BENCHMARK(BM_StepAllMoved)->Unit(benchmark::kMicrosecond);

// The moving alone, without physics, to tell the transforms' share from the sync's.
void BM_MoveOnlyBaseline(benchmark::State& state) {
    World w;
    float dx = 0.01f;
    for (auto _ : state) {
        for (th::SphereCollider* c : w.colliders)
            c->transform().Translate({dx, 0, 0});
        dx = -dx;
        // Makes the compiler treat the written positions as used, so the moves can't be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MoveOnlyBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        if (const double r = t.Ratio("BM_OverlapSphere", "BM_OverlapBruteForceBaseline"); r > 0)
            std::printf("sphere overlap among %d colliders / brute force: %.2f\n", kCount, r);
        if (const double r = t.Ratio("BM_StepUnmoved", "BM_StepAllMoved"); r > 0)
            std::printf("sync+step of %d static colliders, unmoved / all moved: %.3f\n", kCount, r);
        // With 0.50 ms for all moved and 0.10 ms for the moving alone, 0.40 ms is left for
        // physics, and an unmoved step of 0.02 ms prints 0.050. Noise can bring the difference to
        // zero or below, and then no line is printed.
        if (const double moved = t.RealMs("BM_StepAllMoved") - t.RealMs("BM_MoveOnlyBaseline"); moved > 0)
            std::printf("sync+step unmoved / (all moved minus moving them): %.3f\n",
                        t.RealMs("BM_StepUnmoved") / moved);
        if (const double r = t.Ratio("BM_StepUnmovedWithOneBody", "BM_StepAllMoved"); r > 0)
            std::printf("sync+step of %d static colliders and one body, unmoved / all moved: %.3f\n", kCount, r);
    });
}
