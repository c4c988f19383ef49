// Enable and activation changes in a row: however a component's enabled flag
// and its object's activity are toggled, it ends up with exactly one enable
// for each stretch in which it is both enabled and in the active hierarchy.
#include "RecorderFixture.h"

namespace th::test {
namespace {

class EnableSequence : public SceneFixture {};

TEST_F(EnableSequence, EveryWayBackIntoTheActiveHierarchyEnablesOnce) {
    struct Case {
        const char* name;
        std::function<void(Recorder&, SceneObject&)> steps;
        Lines calls; // after the first OnEnable
    };
    const Case cases[] = {
        {"disabled, hidden, enabled, shown",
         [](Recorder& r, SceneObject& o) {
             r.SetEnabled(false);
             o.SetActive(false);
             r.SetEnabled(true);
             o.SetActive(true);
         },
         {"OnDisable", "OnEnable"}},
        {"hidden, disabled, shown, enabled",
         [](Recorder& r, SceneObject& o) {
             o.SetActive(false);
             r.SetEnabled(false);
             o.SetActive(true);
             r.SetEnabled(true);
         },
         {"OnDisable", "OnEnable"}},
        {"disabled, enabled, hidden, shown",
         [](Recorder& r, SceneObject& o) {
             r.SetEnabled(false);
             r.SetEnabled(true);
             o.SetActive(false);
             o.SetActive(true);
         },
         {"OnDisable", "OnEnable", "OnDisable", "OnEnable"}},
        {"hidden, disabled, enabled, shown",
         [](Recorder& r, SceneObject& o) {
             o.SetActive(false);
             r.SetEnabled(false);
             r.SetEnabled(true);
             o.SetActive(true);
         },
         {"OnDisable", "OnEnable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.Clear();
        Recorder* r = Make(c.name);
        Frames(1);
        journal.Clear();
        c.steps(*r, r->object());
        EXPECT_EQ(journal.Only({"OnEnable", "OnDisable"}), [&] {
            Lines out;
            for (const auto& call : c.calls)
                out.push_back(std::string(c.name) + "." + call);
            return out;
        }());
        EXPECT_TRUE(r->isActiveAndEnabled());
    }
}

// Destroyed at once while waiting for its start, between frames: it never
// starts, nor does the one made next in its place.
TEST_F(EnableSequence, DestroyedAtOnceBeforeItsFirstFrameItNeverStarts) {
    Recorder* gone = Make("Gone");
    DestroyImmediate(gone);
    Recorder* next = Make("Next");
    Frames(2);
    EXPECT_EQ(journal.Count("Gone.Start"), 0u);
    EXPECT_EQ(journal.Count("Next.Start"), 1u);
    EXPECT_EQ(journal.Count("Next.Update"), 2u);
    DestroyImmediate(next);
}

// A destroy handler that shows its object, or a child, again does not wake
// what is going: nothing in the dying tree is enabled after its disable.
TEST_F(EnableSequence, ShowingADyingObjectFromItsDestroyHandlerWakesNothing) {
    for (bool child : {false, true}) {
        SCOPED_TRACE(child ? "a child" : "itself");
        journal.Clear();
        Recorder* first = Make("Dying");
        Recorder* other = child ? Make("Kid", &first->object()) : first->object().AddComponent<Recorder>(journal);
        Frames(1);
        first->onDestroy = [&](Recorder&) { other->object().SetActive(true); };
        journal.Clear();
        DestroyImmediate(&first->object());
        EXPECT_EQ(journal.Count(child ? "Kid.OnEnable" : "Dying.OnEnable"), 0u);
        EXPECT_EQ(journal.Count(child ? "Kid.OnDestroy" : "Dying.OnDestroy"), child ? 1u : 2u);
    }
}

// Quitting from an enable handler outside a frame: the object being shown
// cannot go under its own activation, and the quit must not wait on it.
TEST_F(EnableSequence, QuitFromAnEnableHandlerOutsideAFrameReturns) {
    Recorder* r = Make("Shown", nullptr, false);
    r->onEnable = [this](Recorder&) { scene.Quit(); };
    r->object().SetActive(true);
    EXPECT_TRUE(scene.isQuitting());
    EXPECT_EQ(journal.Count("Shown.OnDestroy(quitting)"), 0u);
}

} // namespace
} // namespace th::test
