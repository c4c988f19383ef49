// A scene that makes and destroys objects all game long (pickups, floating
// texts, ghosts) keeps its bookkeeping as long as what is alive, not as long
// as everything that ever lived: after a warm-up, spawning and despawning
// costs the same allocations every time, however long the game has run.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

class Drifter : public Component {
public:
    int frames = 0;

protected:
    void Start() override { ++frames; }
    void FixedUpdate() override {}
    void Update() override { ++frames; }
    void LateUpdate() override {}
    void PreRender() override {}
};

// One pickup's life: made at the root with a child, a frame, destroyed, a
// frame. Both ways of destroying leave holes in the scene's lists.
void Spawn(Scene& scene, int i) {
    SceneObject* root = scene.CreateObject("Pickup");
    root->AddComponent<Drifter>();
    scene.CreateObject("Trail", root)->AddComponent<Drifter>();
    scene.Frame(1.0f / 60);
    if (i % 2)
        scene.Destroy(root);
    else
        scene.DestroyImmediate(root);
    scene.Frame(1.0f / 60);
}

std::size_t Allocations(Scene& scene, int cycles) {
    AllocationCounter counter;
    for (int i = 0; i < cycles; ++i)
        Spawn(scene, i);
    return counter.count();
}

TEST(SceneChurn, SpawningCostsTheSameHoweverLongTheGameHasRun) {
    Scene scene;
    // Something that stays, so the lists are never simply emptied.
    for (int i = 0; i < 20; ++i)
        scene.CreateObject("Tree")->AddComponent<Drifter>();
    Allocations(scene, 300);
    const std::size_t hundred = Allocations(scene, 100);
    ASSERT_GT(hundred, 0u);
    // A list that only grows doubles now and then: a few allocations more.
    EXPECT_EQ(Allocations(scene, 2000), 20 * hundred);
    EXPECT_EQ(scene.ObjectCount(), 20u);
    EXPECT_EQ(scene.roots().size(), 20u);
}

} // namespace
} // namespace th::test
