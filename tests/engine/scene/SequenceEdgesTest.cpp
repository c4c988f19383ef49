// Sequences at the edges of the lifecycle: a creation step that moves its own
// object, a destroy handler that moves a dying child out to a live parent, a
// scene cleared with destroys still queued, fresh scenes, and the routines of
// a scene that is torn down.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RecorderFixture.h"
#include "engine/core/Routine.h"

namespace th::test {
namespace {

using SequenceEdges = SceneFixture;

// A widget that moves itself under another shown parent in its creation step
// (as UI does, to sit under its canvas) finishes that step before it is
// enabled, and is enabled once.
TEST_F(SequenceEdges, CreationStepThatMovesItsObjectEndsBeforeTheEnable) {
    SceneObject* from = scene.CreateObject("From");
    SceneObject* to = scene.CreateObject("To");
    SceneObject* widget = scene.CreateObject("Widget", from);
    widget->SetActive(false);
    Recorder* r = widget->AddComponent<Recorder>(journal);
    Recorder* second = widget->AddComponent<Recorder>(journal);
    r->onAwake = [to](Recorder& self) {
        self.transform().SetParent(&to->transform());
        self.Note("AwakeDone");
    };
    second->onAwake = [](Recorder& self) { self.Note("SecondAwakeDone"); };
    widget->SetActive(true);
    EXPECT_EQ(journal.lines(), (Lines{"Widget.Awake", "Widget.AwakeDone", "Widget.OnEnable", "Widget.Awake",
                                      "Widget.SecondAwakeDone", "Widget.OnEnable"}));
    EXPECT_EQ(scene.Find("To/Widget"), widget);
}

// A destroy handler that takes its child out of the dying tree (a trail left
// behind) cannot save it: the child still goes, and nothing of it is enabled
// again after its disable, so nothing it hooks up there outlives it.
TEST_F(SequenceEdges, ChildMovedOutOfADyingTreeStillGoesWithoutAnEnable) {
    for (bool byItsOwnHandler : {false, true}) {
        SCOPED_TRACE(byItsOwnHandler ? "moved by its own destroy handler" : "moved by its parent's");
        journal.Clear();
        Recorder* home = Make("Home");
        Recorder* dying = Make("Dying");
        Recorder* trail = Make("Trail", &dying->object());
        trail->object().AddComponent<Recorder>(journal);
        Make("Spark", &trail->object());
        Frames(1);
        Recorder* mover = byItsOwnHandler ? trail : dying;
        Ref<SceneObject> trailRef = &trail->object();
        mover->onDestroy = [trailRef, home](Recorder&) { trailRef->transform().SetParent(&home->transform()); };
        journal.Clear();
        scene.DestroyImmediate(&dying->object());
        EXPECT_FALSE(trailRef);
        EXPECT_EQ(journal.Only({"OnEnable", "Start"}), Lines{});
        EXPECT_EQ(journal.Count("Trail.OnDisable"), 2u);
        EXPECT_EQ(journal.Count("Trail.OnDestroy"), 2u);
        EXPECT_EQ(journal.Count("Spark.OnDestroy"), 1u);
        EXPECT_EQ(home->transform().childCount(), 0u);
        journal.Clear();
        Frames(1);
        EXPECT_EQ(journal.Only({"Update"}), (Lines{"Home.Update"}));
        scene.DestroyAll();
    }
}

// Clearing the scene (a restart) with a destroy still queued: the queued one
// went with the rest, and what is made afterwards (which may well sit where
// it was) is not taken at the next frame's end.
TEST_F(SequenceEdges, ClearingTheSceneDropsWhatWasQueuedForDestruction) {
    for (int i = 0; i < 4; ++i)
        scene.Destroy(scene.CreateObject("Old" + std::to_string(i)));
    scene.DestroyAll();
    EXPECT_EQ(scene.ObjectCount(), 0u);
    Ref<SceneObject> made[4];
    for (int i = 0; i < 4; ++i)
        made[i] = scene.CreateObject("New" + std::to_string(i));
    Frames(1);
    for (const auto& m : made)
        EXPECT_TRUE(m);
    EXPECT_EQ(scene.ObjectCount(), 4u);
}

// Fresh scenes, of either kind, never show the same version: a cache keyed
// on it can never take one scene's tree for another's.
TEST(SceneVersions, FreshScenesNeverShareOne) {
    Scene a;
    Scene b;
    Scene c(Scene::Detached{});
    Scene d(Scene::Detached{});
    EXPECT_NE(a.structureVersion(), b.structureVersion());
    EXPECT_NE(c.structureVersion(), d.structureVersion());
    EXPECT_NE(a.structureVersion(), c.structureVersion());
    EXPECT_NE(b.structureVersion(), d.structureVersion());
}

// A routine the scene runs for one of its systems (not a component) ends
// when the scene is torn down, while the scene is still the current one and
// before its systems go: whatever it holds may let go through them.
struct Holder {
    Scene* scene;
    Journal* journal;
    ~Holder() {
        journal->Add(std::string("routine.gone, current: ") + (Scene::Current() == scene ? "this" : "none") +
                     ", systems: " + (scene->GetSystem<SceneSystem>() ? "there" : "gone"));
    }
};

Routine Holding(Scene& scene, Journal& journal) {
    Holder h{&scene, &journal};
    for (;;)
        co_await NextFrame();
}

TEST(SceneRoutines, EndWhileTheSceneIsCurrentAndItsSystemsThere) {
    Journal journal;
    auto scene = std::make_unique<Scene>();
    auto* system = scene->AddSystem(std::make_unique<SceneSystem>());
    scene->routines().Start(system, Holding(*scene, journal));
    scene->Frame(kFrame);
    EXPECT_TRUE(journal.lines().empty());
    scene.reset();
    EXPECT_EQ(journal.lines(), (Lines{"routine.gone, current: this, systems: there"}));
}

} // namespace
} // namespace th::test
