// Copying a 10-object template (components with scalar, string, vector and
// reference fields) against building the same tree by hand in the same run.
// Prints the ratio copy / by-hand at the end.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Scene.h"

namespace th::bench {

// Times two ways of making the same small object tree: Instantiate on a template loaded from JSON,
// and BuildByHand, which creates the objects, fields and references with direct calls. The two
// component types here supply the fields, under the names the JSON uses. LoadBenchTemplate writes
// the text to a temporary folder and loads it once, before the timed loop. Both benchmarks empty
// their scene through ClearBatch after each 64 trees. A change to the template text has to be
// repeated in BuildByHand, or the ratio printed by main compares different work.
class BenchBody : public Component {
public:
    float speed = 1;
    glm::vec3 offset{0};
    std::string label;
    std::vector<int> amounts;
    Ref<SceneObject> target;
    Ref<BenchBody> partner;
    // The strings are the keys used in kTemplate, so a renamed key must change in both places.
    static void Reflect(Fields<BenchBody>& f) {
        f.Field("speed", &BenchBody::speed)
            .Field("offset", &BenchBody::offset)
            .Field("label", &BenchBody::label)
            .Field("amounts", &BenchBody::amounts)
            .Field("target", &BenchBody::target)
            .Field("partner", &BenchBody::partner);
    }

protected:
    // Reads the reference on waking, so target should be set by then; BuildByHand defers Awake for
    // that reason.
    void Awake() override { benchmark::DoNotOptimize(target.Get()); }
};

// Carries a single number and sits on the root alone, which makes 11 components on 10 objects.
class BenchTag : public Component {
public:
    int id = 0;
    static void Reflect(Fields<BenchTag>& f) { f.Field("id", &BenchTag::id); }
};

TH_REGISTER_TYPE(BenchBody, void)
TH_REGISTER_TYPE(BenchTag, void)

namespace {

// Root, three branches, two leaves per branch: 10 objects, 11 components.
const char* kTemplate = R"({ "template": { "name": "Root",
  "components": [ { "type": "BenchTag", "id": 7 },
                  { "type": "BenchBody", "label": "root", "target": "Root/B1/L2", "partner": "Root/B0", "amounts": [1, 2, 3] } ],
  "children": [
    { "name": "B0", "position": [1, 0, 0], "components": [ { "type": "BenchBody", "speed": 2, "target": "Root", "partner": "Root/B0/L0" } ],
      "children": [ { "name": "L0", "components": [ { "type": "BenchBody", "target": "Root/B0" } ] },
                    { "name": "L1", "components": [ { "type": "BenchBody", "target": "Root/B0" } ] } ] },
    { "name": "B1", "position": [2, 0, 0], "components": [ { "type": "BenchBody", "speed": 2, "target": "Root", "partner": "Root/B1/L2" } ],
      "children": [ { "name": "L2", "components": [ { "type": "BenchBody", "target": "Root/B1" } ] },
                    { "name": "L3", "components": [ { "type": "BenchBody", "target": "Root/B1" } ] } ] },
    { "name": "B2", "position": [3, 0, 0], "components": [ { "type": "BenchBody", "speed": 2, "target": "Root", "partner": "Root/B2/L4" } ],
      "children": [ { "name": "L4", "components": [ { "type": "BenchBody", "target": "Root/B2" } ] },
                    { "name": "L5", "components": [ { "type": "BenchBody", "target": "Root/B2" } ] } ] }
  ] } })";

// The static keeps the first result, a null one included, so the caller has to test it.
Template* LoadBenchTemplate() {
    static Template* t = [] {
        const auto dir = std::filesystem::temp_directory_path() / "th_bench_template";
        std::filesystem::create_directories(dir / "templates");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadTemplate reads it.
        std::ofstream(dir / "templates" / "Bench.json") << kTemplate;
        // Changes the asset root for the whole process; the path below is relative to it and
        // leaves out the .json ending.
        Assets::SetRoot(dir.string());
        return Assets::LoadTemplate("templates/Bench");
    }();
    return t;
}

// Sets just the two fields that the nodes have in common. Label, amounts and partner keep their
// defaults unless the caller fills them in.
BenchBody* Body(SceneObject* o, float speed, SceneObject* target) {
    auto* b = o->AddComponent<BenchBody>();
    b->speed = speed;
    b->target = target;
    return b;
}

// The same tree, objects, components, fields and references written out.
SceneObject* BuildByHand(Scene& scene) {
    // References point both up and down the tree, so some can be set only after later objects
    // exist. Awake waits until all of them are in place.
    scene.BeginDeferAwake();
    SceneObject* root = scene.CreateObject("Root");
    root->AddComponent<BenchTag>()->id = 7;
    // The root's target is a leaf that does not exist yet, so it starts null and is set inside the
    // loop.
    BenchBody* rootBody = Body(root, 1, nullptr);
    rootBody->label = "root";
    rootBody->amounts = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        SceneObject* branch = scene.CreateObject("B" + std::to_string(i), root);
        branch->transform().SetLocalPosition({float(i + 1), 0, 0});
        BenchBody* bb = Body(branch, 2, root);
        for (int k = 0; k < 2; ++k) {
            // Leaves are numbered across branches: i = 1, k = 0 gives L2, the leaf the root
            // targets.
            SceneObject* leaf = scene.CreateObject("L" + std::to_string(i * 2 + k), branch);
            BenchBody* lb = Body(leaf, 1, branch);
            if (k == 0) bb->partner = lb;
            if (i == 1 && k == 0) rootBody->target = leaf;
        }
        if (i == 0) rootBody->partner = bb;
    }
    scene.EndDeferAwake();
    return root;
}

// Copies pile up in batches and are cleared outside the timing with a frame,
// as the game's frame loop would: the scene compacts its lists there.
constexpr int kBatch = 64;
// At 64 trees of 10 objects, at most 640 objects pile up between clears. The frame is given zero
// seconds, so no time passes in it.
void ClearBatch(benchmark::State& state, Scene& scene) {
    state.PauseTiming();
    scene.DestroyAll();
    scene.Frame(0.0f);
    state.ResumeTiming();
}

void BM_BuildByHand(benchmark::State& state) {
    Scene scene;
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildByHand(scene));
        // n is raised before the test, so the first clear comes after the 64th tree and not before
        // the first.
        if (++n % kBatch == 0) ClearBatch(state, scene);
    }
}
BENCHMARK(BM_BuildByHand);

void BM_CopyTemplate(benchmark::State& state) {
    Template* t = LoadBenchTemplate();
    if (!t) {
        state.SkipWithError("template did not load");
        return;
    }
    // Instantiate is not passed a scene, so this one must exist before the loop starts.
    Scene scene;
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Instantiate(*t));
        if (++n % kBatch == 0) ClearBatch(state, scene);
    }
}
BENCHMARK(BM_CopyTemplate);

} // namespace
} // namespace th::bench

int main(int argc, char** argv) {
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        // Above 1 means copying is slower: 30 us against 20 us prints 1.50.
        if (const double r = t.Ratio("BM_CopyTemplate", "BM_BuildByHand"); r > 0)
            std::printf("template copy / by hand: %.2f\n", r);
    });
}
