// What "active and enabled" reads in each state a component goes through,
// and switches that must touch only what they are asked to: a component still
// waiting for its creation step, another object's children, a hidden object
// shown again by its own destroy handler.
#include <gtest/gtest.h>

#include "RecorderFixture.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

using ActiveState = SceneFixture;

TEST_F(ActiveState, ActiveAndEnabledOnlyWhenAwakeEnabledShownAndNotGoing) {
    Recorder* plain = Make("Plain");
    Recorder* disabled = Make("Disabled");
    disabled->SetEnabled(false);
    Recorder* hidden = Make("Hidden");
    hidden->object().SetActive(false);
    SceneObject* parent = scene.CreateObject("Parent");
    Recorder* underHidden = Make("UnderHidden", parent);
    parent->SetActive(false);
    scene.BeginDeferAwake();
    Recorder* waiting = Make("Waiting");
    EXPECT_FALSE(waiting->isActiveAndEnabled()) << "before its creation step";
    scene.EndDeferAwake();
    EXPECT_TRUE(waiting->isActiveAndEnabled());
    EXPECT_TRUE(plain->isActiveAndEnabled());
    EXPECT_FALSE(disabled->isActiveAndEnabled());
    EXPECT_FALSE(hidden->isActiveAndEnabled());
    EXPECT_FALSE(underHidden->isActiveAndEnabled());
    EXPECT_TRUE(underHidden->enabled());

    // Going on its own, on a shown object: it no longer counts in its destroy handler.
    bool readInDestroy = true;
    plain->onDestroy = [&](Recorder& r) { readInDestroy = r.isActiveAndEnabled(); };
    scene.DestroyImmediate(plain);
    EXPECT_FALSE(readInDestroy);
}

// Switched off and on again while its creation step waits: nothing is sent
// before the creation step, which then enables it once.
TEST_F(ActiveState, SwitchingAComponentStillWaitingToWakeSendsNothing) {
    scene.BeginDeferAwake();
    Recorder* r = Make("Waiting");
    r->SetEnabled(false);
    r->SetEnabled(true);
    EXPECT_TRUE(journal.lines().empty());
    scene.EndDeferAwake();
    Frames(1);
    EXPECT_EQ(journal.Of("Waiting"), (Lines{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate"}));
}

// Hiding or showing one object never reaches the children of another, however
// many objects were switched before it.
TEST_F(ActiveState, SwitchingOneObjectLeavesOtherObjectsChildrenAlone) {
    Recorder* p1 = Make("P1");
    Recorder* c1 = Make("C1", &p1->object());
    Recorder* p2 = Make("P2");
    Recorder* c2 = Make("C2", &p2->object());
    p1->object().SetActive(false);
    p2->object().SetActive(false);
    journal.Clear();
    p2->object().SetActive(true);
    EXPECT_FALSE(c1->object().activeInHierarchy());
    EXPECT_TRUE(c2->object().activeInHierarchy());
    EXPECT_EQ(journal.lines(), (Lines{"P2.OnEnable", "C2.OnEnable"}));
    journal.Clear();
    p1->object().SetActive(true);
    p2->object().SetActive(false);
    EXPECT_EQ(journal.lines(), (Lines{"P1.OnEnable", "C1.OnEnable", "P2.OnDisable", "C2.OnDisable"}));
    EXPECT_TRUE(c1->object().activeInHierarchy());
}

// A HUD button shown and hidden every few frames allocates nothing once the
// first switches have been made.
class Switched : public Component {
public:
    int enables = 0, disables = 0;

protected:
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

TEST_F(ActiveState, ShowingAndHidingAllocatesNothingOnceWarm) {
    SceneObject* button = scene.CreateObject("Button");
    button->AddComponent<Switched>();
    SceneObject* label = scene.CreateObject("Label", button);
    Switched* icon = scene.CreateObject("Icon", label)->AddComponent<Switched>();
    Frames(1);
    for (int i = 0; i < 4; ++i)
        button->SetActive(i % 2 == 1);
    std::size_t allocations = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            button->SetActive(i % 2 == 1);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(icon->enables, 1 + 2 + 50);
    EXPECT_EQ(icon->disables, 2 + 50);
}

// A hidden object destroyed, whose destroy handler shows it again: nothing
// of it (its other components, its children) is enabled on the way out, and
// the frames after it run as if it had simply gone.
TEST_F(ActiveState, HiddenObjectShownByItsOwnDestroyHandlerWakesNothing) {
    for (bool now : {true, false}) {
        SCOPED_TRACE(now ? "at once" : "at the end of the frame");
        journal.Clear();
        Recorder* first = Make("Dying");
        first->object().AddComponent<Recorder>(journal);
        Make("Kid", &first->object());
        Make("Bystander");
        Frames(1);
        first->object().SetActive(false);
        first->onDestroy = [](Recorder& r) { r.object().SetActive(true); };
        Ref<SceneObject> dying = &first->object();
        journal.Clear();
        if (now)
            scene.DestroyImmediate(dying.Get());
        else
            scene.Destroy(dying.Get());
        Frames(2);
        EXPECT_FALSE(dying);
        EXPECT_EQ(journal.Only({"OnEnable", "Start"}), Lines{});
        EXPECT_EQ(journal.Count("Dying.OnDestroy"), 2u);
        EXPECT_EQ(journal.Count("Kid.OnDestroy"), 1u);
        EXPECT_EQ(journal.Count("Bystander.Update"), 2u);
        scene.DestroyImmediate(scene.Find("Bystander"));
    }
}

} // namespace
} // namespace th::test
