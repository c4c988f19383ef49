// Destroy (at the end of the frame) and DestroyImmediate (at once), and what
// goes with a destroyed object.
#include <gtest/gtest.h>

#include "RecorderFixture.h"
#include "engine/core/Log.h"

namespace th::test {
namespace {

using Destruction = SceneFixture;

// Killer is made before Victim, so its Update runs first and the request arrives while Victim
// still has its own Update and LateUpdate to come in that frame.
TEST_F(Destruction, DestroyTakesEffectAtTheEndOfTheFrame) {
    Recorder* killer = Make("Killer");
    Recorder* victim = Make("Victim");
    Ref<Recorder> ref = victim;
    Ref<SceneObject> objRef = &victim->object();
    scene.Frame(kFrame);

    bool aliveInLateUpdate = false;
    killer->onUpdate = [&](Recorder&) {
        scene.Destroy(objRef.Get());
        scene.Destroy(objRef.Get()); // asking twice is harmless
    };
    killer->onLateUpdate = [&](Recorder&) { aliveInLateUpdate = static_cast<bool>(ref); };
    // Drops the lines from creation and the first frame, so the list checked below covers the
    // second frame alone.
    journal.Clear();
    scene.Frame(kFrame);

    EXPECT_TRUE(aliveInLateUpdate);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    // Update and LateUpdate are still delivered after the request, and OnDisable and OnDestroy
    // come once each although the object was queued twice.
    EXPECT_EQ(journal.Of("Victim"), (Lines{"FixedUpdate", "Update", "LateUpdate", "OnDisable", "OnDestroy"}));
    EXPECT_EQ(scene.ObjectCount(), 1u);
    EXPECT_EQ(scene.roots().size(), 1u);
}

TEST_F(Destruction, DestroyBetweenFramesWaitsForTheNextFrameEnd) {
    Recorder* r = Make("A");
    Ref<Recorder> ref = r;
    scene.Frame(kFrame);
    Destroy(&r->object()); // the free form, on the current scene
    EXPECT_TRUE(ref);
    // Between frames the request is just recorded: the flag is set and the component can still be
    // read until the next Frame call reaches its end.
    EXPECT_TRUE(r->object().destroyRequested());
    scene.Frame(kFrame);
    EXPECT_FALSE(ref);
}

TEST_F(Destruction, DestroyImmediateTearsDownTheSubtreeAtOnce) {
    Recorder* parent = Make("Parent");
    Recorder* child = Make("Child", &parent->object());
    Recorder* grandchild = Make("Grandchild", &child->object());
    Make("Other");
    Ref<Recorder> childRef = child, grandRef = grandchild;
    Ref<SceneObject> grandObj = &grandchild->object();
    scene.Frame(kFrame);

    journal.Clear();
    scene.DestroyImmediate(&parent->object());
    // The handles are read with no frame in between, so the whole subtree has to be gone before
    // DestroyImmediate returns.
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandRef);
    EXPECT_FALSE(grandObj);
    // Everything leaves the active hierarchy first, then the destroy handlers run.
    EXPECT_EQ(journal.lines(), (Lines{"Parent.OnDisable", "Child.OnDisable", "Grandchild.OnDisable", "Parent.OnDestroy",
                                      "Child.OnDestroy", "Grandchild.OnDestroy"}));
    // Children count as objects too: four before the call, one after it, while the roots go from
    // two to one.
    EXPECT_EQ(scene.ObjectCount(), 1u);
    ASSERT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots()[0]->name(), "Other");
    scene.Frame(kFrame); // the dispatch list copes with the holes
    EXPECT_EQ(journal.Of("Other").back(), "LateUpdate");
}

TEST_F(Destruction, DestroyImmediateInsideAFrameSkipsTheRestOfTheFrame) {
    Recorder* killer = Make("Killer");
    Recorder* victim = Make("Victim");
    scene.Frame(kFrame);
    // Takes the component alone, after FixedUpdate has gone to both but before Victim's turn in
    // the Update pass. The raw pointer is good for this one frame; a second run of the handler
    // would pass a freed component.
    killer->onUpdate = [&](Recorder&) { scene.DestroyImmediate(victim); };
    journal.Clear();
    scene.Frame(kFrame);
    EXPECT_EQ(journal.Of("Victim"), (Lines{"FixedUpdate", "OnDisable", "OnDestroy"}));
}

TEST_F(Destruction, DestroyingAChildDetachesItFromItsParent) {
    Recorder* parent = Make("Parent");
    Recorder* a = Make("A", &parent->object());
    Make("B", &parent->object());
    scene.DestroyImmediate(&a->object());
    // B was at index 1 and moves down to 0, so the child list closes up at once and the path
    // lookup no longer finds A.
    ASSERT_EQ(parent->transform().childCount(), 1u);
    EXPECT_EQ(parent->transform().GetChild(0).object().name(), "B");
    EXPECT_EQ(scene.Find("Parent/A"), nullptr);
}

TEST_F(Destruction, DestroyingAComponentKeepsItsObject) {
    Recorder* first = Make("A");
    // Both recorders sit on the same object and log under the name A, which is why the two
    // destructions add up to two A.OnDestroy lines at the end.
    Recorder* second = first->object().AddComponent<Recorder>(journal);
    Ref<Recorder> firstRef = first;
    scene.Frame(kFrame);

    scene.Destroy(first);
    // Reading through the raw pointer is still valid here because the component lives until the
    // frame ends; after the next Frame call firstRef has to be used instead.
    EXPECT_TRUE(first->destroyRequested());
    scene.Frame(kFrame);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(second->object().GetComponent<Recorder>(), second);
    EXPECT_EQ(second->object().components().size(), 1u);

    scene.DestroyImmediate(second);
    // The object is looked up by name because second, the pointer used to reach it so far, has
    // just been freed. The object stays even with no recorder left on it.
    EXPECT_EQ(scene.Find("A")->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(journal.Count("A.OnDestroy"), 2u);
    EXPECT_EQ(scene.ObjectCount(), 1u);
}

TEST_F(Destruction, ComponentAndItsObjectQueuedTogetherAreDestroyedOnce) {
    Recorder* r = Make("A");
    // The component is queued ahead of its object, so by the time the object's entry is handled
    // its component may already be gone. The destroy handler must not run a second time for it.
    scene.Destroy(r);
    scene.Destroy(&r->object());
    scene.Frame(kFrame);
    EXPECT_EQ(journal.Count("A.OnDestroy"), 1u);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(Destruction, DestroyRequestedFromADestroyHandlerHappensInTheSameFrame) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    Ref<Recorder> bRef = b;
    // The request for B is made while the end-of-frame destruction of A is under way. That step
    // has to take in entries added while it runs, or B would live on until the next frame.
    a->onDestroy = [&](Recorder&) { scene.Destroy(bRef.Get()); };
    scene.Destroy(a);
    scene.Frame(kFrame);
    EXPECT_FALSE(bRef);
}

TEST_F(Destruction, ObjectMadeUnderADyingParentGoesWithIt) {
    Recorder* parent = Make("Parent");
    Ref<SceneObject> orphan;
    parent->onDestroy = [&](Recorder& r) { orphan = r.scene().CreateObject("Orphan", &r.object()); };
    scene.DestroyImmediate(&parent->object());
    // IsAssigned tells a handle that was set and whose object has died from one never set, so this
    // proves the handler did run and make the orphan. The next check proves that the orphan then
    // went with its parent.
    EXPECT_TRUE(orphan.IsAssigned());
    EXPECT_FALSE(orphan);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(Destruction, ComponentThatNeverWokeGetsNoDestroyHandler) {
    // The last argument makes the object inactive, so Awake never runs. A component that missed
    // Awake gets neither OnDisable nor OnDestroy, which leaves the journal empty.
    Recorder* r = Make("Sleeper", nullptr, false);
    scene.DestroyImmediate(&r->object());
    EXPECT_TRUE(journal.lines().empty());
}

TEST_F(Destruction, ObjectDestroyedFromItsOwnDisableIsDestroyedSafely) {
    // Deactivation calls OnDisable; a handler that destroys its own object
    // right there must not free the object under the deactivation, and the
    // children still get their OnDisable. It goes at the end of the frame.
    Recorder* parent = Make("Parent");
    Recorder* child = Make("Child", &parent->object());
    Ref<SceneObject> parentRef = &parent->object(), childRef = &child->object();
    parent->onDisable = [](Recorder& r) { r.scene().DestroyImmediate(&r.object()); };
    // The handler runs inside this call, so its DestroyImmediate is turned into a request for the
    // frame end and the object can still be read on the next lines.
    parent->object().SetActive(false);
    EXPECT_TRUE(parentRef) << "freed under its own deactivation";
    EXPECT_TRUE(parentRef->destroyRequested());
    scene.Frame(kFrame);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(journal.Count("Parent.OnDestroy"), 1u);
    EXPECT_EQ(journal.Count("Child.OnDestroy"), 1u);
    // The one OnDisable comes from the deactivation. The later destruction finds the child already
    // inactive and does not send it again.
    EXPECT_EQ(journal.Count("Child.OnDisable"), 1u);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(Destruction, SceneTeardownDestroysWithoutTheQuittingFlag) {
    // A scene of its own can be torn down in the middle of the test while the fixture's journal
    // stays readable.
    auto own = std::make_unique<Scene>();
    SceneObject* o = own->CreateObject("A");
    o->AddComponent<Recorder>(journal);
    own.reset();
    // No frame is run, so there is no Start; Awake and OnEnable come from AddComponent itself, and
    // the teardown sends the matching pair.
    EXPECT_EQ(journal.Of("A"), (Lines{"Awake", "OnEnable", "OnDisable", "OnDestroy"}));
}

TEST_F(Destruction, DestroyOfSomethingElseIsRefusedWithAWarning) {
    // Derives from Object but is neither a scene object nor a component. It lives on the stack, so
    // the scene must turn it down without trying to free it.
    struct Loose : Object {};
    Loose loose;
    loose.SetName("Loose");
    LogCapture capture;
    scene.Destroy(&loose);
    scene.DestroyImmediate(&loose);
    // A handle that went empty gives nothing to destroy: no crash, no warning.
    scene.Destroy(nullptr);
    scene.DestroyImmediate(nullptr);
    // One warning from each of the two calls on loose; the two null calls add none.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2u);
    EXPECT_TRUE(capture.Contains("Destroy: Loose is not a scene object or component"));
}

} // namespace
} // namespace th::test
