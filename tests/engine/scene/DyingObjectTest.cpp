// What an object being destroyed looks like from its own handlers, and what
// its handlers can no longer do to it.
#include "RecorderFixture.h"

namespace th::test {
namespace {

class DyingObject : public SceneFixture {};

std::string ActiveState(const Recorder& r) {
    const SceneObject& o = r.object();
    return std::string(o.activeSelf() ? "self" : "-") + "/" + (o.activeInHierarchy() ? "hierarchy" : "-");
}

// The destroyed object itself reads as switched off in its disable and
// destroy handlers (a copy made of it there comes out inactive, a check of
// "am I still shown" says no); its children keep their own setting and are
// only out of the hierarchy. Immediate and end-of-frame destruction agree.
TEST_F(DyingObject, ReadsAsSwitchedOffInItsOwnHandlers) {
    for (const bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        journal.Clear();
        Recorder* root = Make("Root");
        Recorder* child = Make("Child", &root->object());
        for (Recorder* r : {root, child}) {
            r->onDisable = [](Recorder& self) { self.Note("disable " + ActiveState(self)); };
            r->onDestroy = [](Recorder& self) { self.Note("destroy " + ActiveState(self)); };
        }
        Frames(1);
        if (immediate)
            scene.DestroyImmediate(&root->object());
        else
            scene.Destroy(&root->object());
        Frames(1);
        EXPECT_EQ(journal.Only({"disable self/hierarchy", "disable -/-", "disable self/-", "destroy -/-",
                                "destroy self/-", "destroy self/hierarchy"}),
                  (Lines{"Root.disable -/-", "Child.disable self/-", "Root.destroy -/-", "Child.destroy self/-"}));
        EXPECT_EQ(scene.Find("Root"), nullptr);
    }
}

// A disable handler that switches its object back on (a pooled effect that
// shows itself again) cannot bring back an object that is being destroyed:
// no enable follows the disable, and the object is gone at the end.
TEST_F(DyingObject, CannotBeSwitchedBackOnByItsHandlers) {
    for (const bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        journal.Clear();
        Recorder* root = Make("Root");
        Make("Child", &root->object());
        root->onDisable = [](Recorder& self) { self.object().SetActive(true); };
        Frames(1);
        if (immediate)
            scene.DestroyImmediate(&root->object());
        else
            scene.Destroy(&root->object());
        Frames(1);
        EXPECT_EQ(journal.Only({"OnEnable", "OnDisable", "OnDestroy"}),
                  (Lines{"Root.OnEnable", "Child.OnEnable", "Root.OnDisable", "Child.OnDisable", "Root.OnDestroy",
                         "Child.OnDestroy"}));
        EXPECT_EQ(scene.Find("Root"), nullptr);
    }
}

// Switched on (the component, or its object) and destroyed at once by its
// own enable handler: it goes (an object in the middle of being switched on
// at the end of the frame), gets one disable and one destroy for it, and
// never starts again.
TEST_F(DyingObject, DestroyedAtOnceByItsOwnEnableHandler) {
    for (const bool wholeObject : {false, true}) {
        for (const bool byEnabling : {false, true}) {
            SCOPED_TRACE(std::string(wholeObject ? "the object" : "the component") +
                         (byEnabling ? ", component enabled" : ", object activated"));
            journal.Clear();
            Recorder* r = Make("A");
            Frames(1);
            if (byEnabling)
                r->SetEnabled(false);
            else
                r->object().SetActive(false);
            r->onEnable = [wholeObject](Recorder& self) {
                if (wholeObject)
                    self.scene().DestroyImmediate(&self.object());
                else
                    self.scene().DestroyImmediate(&self);
            };
            const Ref<Recorder> ref(r);
            if (byEnabling)
                r->SetEnabled(true);
            else
                r->object().SetActive(true);
            Frames(2);
            EXPECT_FALSE(ref);
            EXPECT_EQ(
                journal.Only({"Awake", "OnEnable", "Start", "OnDisable", "OnDestroy"}),
                (Lines{"A.Awake", "A.OnEnable", "A.Start", "A.OnDisable", "A.OnEnable", "A.OnDisable", "A.OnDestroy"}));
            if (SceneObject* o = scene.Find("A")) scene.DestroyImmediate(o);
        }
    }
}

} // namespace
} // namespace th::test
