// The scene as a whole: which scene is current, and the free forms that act on it.
#include <gtest/gtest.h>

#include <memory>

#include "RecorderFixture.h"
#include "engine/core/Time.h"

namespace th::test {
namespace {

TEST(SceneCurrent, NewestLiveSceneIsCurrentWhateverOrderScenesEnd) {
    ASSERT_EQ(Scene::Current(), nullptr);
    auto first = std::make_unique<Scene>();
    EXPECT_EQ(Scene::Current(), first.get());
    auto second = std::make_unique<Scene>();
    EXPECT_EQ(Scene::Current(), second.get());

    // A restart builds the new scene before the old one goes.
    first.reset();
    EXPECT_EQ(Scene::Current(), second.get());
    second->Frame(0.5f);
    second.reset();
    EXPECT_EQ(Scene::Current(), nullptr);

    // With no scene left, the next one starts the clocks afresh.
    Scene third;
    EXPECT_EQ(Scene::Current(), &third);
    EXPECT_EQ(Time::unscaledTime(), 0.0f);
}

TEST(SceneCurrent, OlderSceneComesBackWhenTheNewestEnds) {
    Scene outer;
    {
        Scene inner;
        EXPECT_EQ(Scene::Current(), &inner);
    }
    EXPECT_EQ(Scene::Current(), &outer);
}

TEST(SceneFreeForms, DestroyActsOnTheObjectsOwnScene) {
    Journal journal;
    Scene game;
    SceneObject* tree = game.CreateObject("Tree");
    tree->AddComponent<Recorder>(journal);
    Ref<SceneObject> treeRef = tree;
    Scene preview; // newer, so current
    DestroyImmediate(tree);
    EXPECT_FALSE(treeRef);
    EXPECT_EQ(game.ObjectCount(), 0u);
    EXPECT_TRUE(game.roots().empty());
    EXPECT_EQ(preview.ObjectCount(), 0u);

    SceneObject* rock = game.CreateObject("Rock");
    Ref<SceneObject> rockRef = rock;
    Destroy(rock);
    game.Frame(kFrame);
    EXPECT_FALSE(rockRef);
    EXPECT_EQ(journal.Of("Tree"), (Lines{"Awake", "OnEnable", "OnDisable", "OnDestroy"}));
}

} // namespace
} // namespace th::test
