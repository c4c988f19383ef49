// Handlers that destroy at once from inside a destruction or an activation:
// a component removing itself again, its object, a sibling component or a
// parent. Each thing goes once, with one destroy handler, and what was not
// asked for is left alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RecorderFixture.h"

namespace th::test {
namespace {

using DestroyFromHandlers = SceneFixture;

struct HandlerCase {
    const char* name;
    // Wires the handlers on Parent (with two recorders, A then B) and Child
    // (a recorder of its own), then starts the destruction.
    std::function<void(Scene&, Recorder& a, Recorder& b, Recorder& child)> run;
    bool parentGoes;
};

TEST_F(DestroyFromHandlers, EachGoesOnceWhateverItsHandlersDestroy) {
    const HandlerCase cases[] = {
        {"component removing itself again from its destroy handler",
         [](Scene& s, Recorder& a, Recorder&, Recorder&) {
             a.onDestroy = [](Recorder& r) { r.scene().DestroyImmediate(&r); };
             s.DestroyImmediate(&a.object());
         },
         true},
        {"object's first component destroying the second at once",
         [](Scene& s, Recorder& a, Recorder& b, Recorder&) {
             Ref<Recorder> other = &b;
             a.onDestroy = [other](Recorder& r) { r.scene().DestroyImmediate(other.Get()); };
             s.DestroyImmediate(&a.object());
         },
         true},
        {"destroy handler destroying its going object again",
         [](Scene& s, Recorder& a, Recorder&, Recorder&) {
             a.onDestroy = [](Recorder& r) { r.scene().DestroyImmediate(&r.object()); };
             s.DestroyImmediate(&a.object());
         },
         true},
        {"component destroyed alone destroying its object from its destroy handler",
         [](Scene& s, Recorder& a, Recorder&, Recorder&) {
             a.onDestroy = [](Recorder& r) { r.scene().DestroyImmediate(&r.object()); };
             s.DestroyImmediate(&a);
         },
         true},
        {"component destroyed alone destroying its object from its disable handler",
         [](Scene& s, Recorder& a, Recorder&, Recorder&) {
             a.onDisable = [](Recorder& r) { r.scene().DestroyImmediate(&r.object()); };
             s.DestroyImmediate(&a);
         },
         true},
        {"child destroying its parent from its destroy handler",
         [](Scene& s, Recorder&, Recorder&, Recorder& child) {
             child.onDestroy = [](Recorder& r) { r.scene().DestroyImmediate(&r.transform().parent()->object()); };
             s.DestroyImmediate(&child.object());
         },
         true},
        {"child destroyed alone",
         [](Scene& s, Recorder&, Recorder&, Recorder& child) { s.DestroyImmediate(&child.object()); }, false},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        journal.Clear();
        SceneObject* parent = scene.CreateObject("Parent");
        Recorder* a = parent->AddComponent<Recorder>(journal);
        Recorder* b = parent->AddComponent<Recorder>(journal);
        Recorder* child = Make("Child", parent);
        Make("Bystander");
        Ref<SceneObject> parentRef = parent, childRef = &child->object();
        Frames(1);
        journal.Clear();
        c.run(scene, *a, *b, *child);
        EXPECT_EQ(static_cast<bool>(parentRef), !c.parentGoes);
        EXPECT_FALSE(childRef);
        if (c.parentGoes) {
            EXPECT_EQ(journal.Count("Parent.OnDestroy"), 2u);
            EXPECT_EQ(journal.Count("Parent.OnDisable"), 2u);
        } else {
            EXPECT_EQ(journal.Of("Parent"), Lines{});
        }
        EXPECT_EQ(journal.Count("Child.OnDestroy"), 1u);
        EXPECT_EQ(journal.Count("Child.OnDisable"), 1u);
        EXPECT_EQ(scene.ObjectCount(), c.parentGoes ? 1u : 2u);
        journal.Clear();
        Frames(1);
        EXPECT_EQ(journal.Only({"Update"}), c.parentGoes
                                                ? Lines{"Bystander.Update"}
                                                : (Lines{"Parent.Update", "Parent.Update", "Bystander.Update"}));
        scene.DestroyAll();
    }
}

// Removes itself at once from its own disable handler, then (the first one
// only) adds another of its kind elsewhere, which takes the memory it had:
// the removal must be over by then and leave the newcomer alone.
class SelfRemover : public Component {
public:
    SelfRemover(Journal& j, SceneObject* spawnOn) : journal_(j), spawnOn_(spawnOn) {}

protected:
    void OnDisable() override {
        journal_.Add(object().name() + ".OnDisable");
        Journal& j = journal_;
        SceneObject* spawnOn = spawnOn_;
        scene().DestroyImmediate(this);
        // `this` is gone from here on.
        if (spawnOn) spawnOn->AddComponent<SelfRemover>(j, nullptr);
    }
    void OnDestroy() override { journal_.Add(object().name() + ".OnDestroy"); }
    void Update() override { journal_.Add(object().name() + ".Update"); }

private:
    Journal& journal_;
    SceneObject* spawnOn_;
};

TEST_F(DestroyFromHandlers, ComponentRemovingItselfFromItsDisableHandlerGoesOnce) {
    SceneObject* first = scene.CreateObject("First");
    SceneObject* second = scene.CreateObject("Second");
    SelfRemover* remover = first->AddComponent<SelfRemover>(journal, second);
    Frames(1);
    journal.Clear();
    scene.DestroyImmediate(remover);
    EXPECT_EQ(journal.lines(), (Lines{"First.OnDisable", "First.OnDestroy"}));
    EXPECT_TRUE(first->components().empty());
    ASSERT_EQ(second->components().size(), 1u);
    Frames(1);
    EXPECT_EQ(journal.Of("Second"), (Lines{"Update"})) << "the newcomer was taken for the one that went";
}

// A child switched on whose enable handler destroys its parent at once: the
// parent cannot go under the child's activation, so both go at the end of
// the frame, each with its handlers once.
TEST_F(DestroyFromHandlers, ParentDestroyedFromAChildsEnableGoesAtTheFrameEnd) {
    Recorder* parent = Make("Parent");
    Recorder* child = Make("Child", &parent->object(), false);
    child->onEnable = [](Recorder& r) { r.scene().DestroyImmediate(&r.transform().parent()->object()); };
    Ref<SceneObject> parentRef = &parent->object(), childRef = &child->object();
    Frames(1);
    child->object().SetActive(true);
    EXPECT_TRUE(parentRef) << "freed under its child's activation";
    EXPECT_TRUE(parentRef->destroyRequested());
    Frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(journal.Count("Parent.OnDestroy"), 1u);
    EXPECT_EQ(journal.Count("Child.OnDestroy"), 1u);
    EXPECT_EQ(journal.Count("Child.Start"), 0u);
}

// A destroy handler that hangs another object under its dying root, whose
// own destroy handler (run once the root has left the scene's roots) moves
// that root to the front: there is no place to move it to, and the other
// roots keep their order.
TEST_F(DestroyFromHandlers, MovingADyingRootFromALateHandlerIsIgnored) {
    Make("First");
    Recorder* dying = Make("Dying");
    Recorder* stray = Make("Stray");
    Make("Last");
    Frames(1);
    Ref<SceneObject> dyingRef = &dying->object();
    dying->onDestroy = [stray](Recorder& r) { stray->transform().SetParent(&r.transform()); };
    stray->onDestroy = [dyingRef](Recorder&) { dyingRef->transform().SetAsFirstSibling(); };
    scene.DestroyImmediate(&dying->object());
    EXPECT_EQ(journal.Count("Stray.OnDestroy"), 1u);
    ASSERT_EQ(scene.roots().size(), 2u);
    EXPECT_EQ(scene.roots()[0]->name(), "First");
    EXPECT_EQ(scene.roots()[1]->name(), "Last");
    EXPECT_EQ(scene.ObjectCount(), 2u);
}

} // namespace
} // namespace th::test
