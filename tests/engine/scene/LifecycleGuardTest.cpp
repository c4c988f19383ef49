// Guards that only show in a sequence: destroyed before the start, enabled or
// disabled in the middle of a frame, woken while creation steps are deferred.
#include "RecorderFixture.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace th::test {
namespace {

class LifecycleGuard : public SceneFixture {};

// What is destroyed, and from where, before the component's first frame.
struct EarlyDestroyCase {
    const char* name;
    const char* from;   // "Awake", "OnEnable" or "Between" (after creation, before any frame)
    const char* target; // "component", "component at once", "object" or "parent"
    Lines calls = {"Awake", "OnEnable", "OnDisable", "OnDestroy"};
};
void PrintTo(const EarlyDestroyCase& c, std::ostream* os) {
    *os << c.name;
}

class EarlyDestroy : public LifecycleGuard, public ::testing::WithParamInterface<EarlyDestroyCase> {};

Routine Ticks(Recorder& r) {
    for (;;) {
        r.Note("tick");
        co_await NextFrame();
    }
}

// A component destroyed before it started never starts: no Start, no frame
// calls, no routines of its own; it still gets its one destroy handler.
TEST_P(EarlyDestroy, NeverStartsNorUpdates) {
    const EarlyDestroyCase& c = GetParam();
    SceneObject* parent = scene.CreateObject("Parent");
    SceneObject* o = scene.CreateObject("A", parent);
    o->SetActive(false);
    Recorder* r = o->AddComponent<Recorder>(journal);
    Recorder* bystander = Make("B");
    auto destroy = [&c](Recorder& self) {
        const std::string t = c.target;
        Object* what = t == "component" ? static_cast<Object*>(&self)
                       : t == "object"  ? static_cast<Object*>(&self.object())
                                        : static_cast<Object*>(&self.transform().parent()->object());
        if (t == "component at once")
            self.scene().DestroyImmediate(&self);
        else
            self.scene().Destroy(what);
    };
    const std::string from = c.from;
    if (from == "Awake") r->onAwake = destroy;
    if (from == "OnEnable") r->onEnable = destroy;
    r->onStart = [](Recorder& self) { self.StartRoutine(Ticks(self)); };
    o->SetActive(true);
    if (from == "Between") destroy(*r);
    Frames(3);

    EXPECT_EQ(journal.Of("A"), c.calls);
    EXPECT_EQ(scene.Find("Parent") == nullptr, std::string(c.target) == "parent");
    EXPECT_EQ(journal.Count("B.Update"), 3u) << "the others run on";
    EXPECT_TRUE(bystander->started());
}

INSTANTIATE_TEST_SUITE_P(
    Scene, EarlyDestroy,
    ::testing::Values(EarlyDestroyCase{"ComponentInAwake", "Awake", "component"},
                      EarlyDestroyCase{"ComponentInOnEnable", "OnEnable", "component"},
                      EarlyDestroyCase{"ComponentBeforeTheFrame", "Between", "component"},
                      EarlyDestroyCase{"ComponentAtOnceBeforeTheFrame", "Between", "component at once"},
                      EarlyDestroyCase{"ComponentAtOnceInAwake", "Awake", "component at once", {"Awake", "OnDestroy"}},
                      EarlyDestroyCase{"ComponentAtOnceInOnEnable", "OnEnable", "component at once"},
                      EarlyDestroyCase{"ObjectInAwake", "Awake", "object"},
                      EarlyDestroyCase{"ObjectInOnEnable", "OnEnable", "object"},
                      EarlyDestroyCase{"ObjectBeforeTheFrame", "Between", "object"},
                      EarlyDestroyCase{"ParentInAwake", "Awake", "parent"},
                      EarlyDestroyCase{"ParentBeforeTheFrame", "Between", "parent"}),
    [](const auto& info) { return std::string(info.param.name); });

// One component switches another in the middle of a frame: what the other
// gets in that frame and in the next.
struct MidFrameCase {
    const char* name;
    std::function<void(Recorder& target)> act; // run from the switcher's Update
    bool startedBefore;                        // the target had its Start before the switch
    Lines thatFrame;
    Lines nextFrame;
};
void PrintTo(const MidFrameCase& c, std::ostream* os) {
    *os << c.name;
}

class MidFrame : public LifecycleGuard, public ::testing::WithParamInterface<MidFrameCase> {};

TEST_P(MidFrame, TheSwitchHoldsFromThatMoment) {
    const MidFrameCase& c = GetParam();
    Recorder* switcher = Make("S");
    Recorder* target = Make("T");
    if (!c.startedBefore) target->SetEnabled(false);
    scene.Frame(kFrame);
    journal.Clear();
    bool done = false;
    switcher->onUpdate = [&](Recorder&) {
        if (done) return;
        done = true;
        c.act(*target);
    };
    scene.Frame(kFrame);
    EXPECT_EQ(journal.Of("T"), c.thatFrame);
    journal.Clear();
    scene.Frame(kFrame);
    EXPECT_EQ(journal.Of("T"), c.nextFrame);
}

const Lines kFrameCalls{"FixedUpdate", "Update", "LateUpdate"};

INSTANTIATE_TEST_SUITE_P(
    Scene, MidFrame,
    ::testing::Values(
        MidFrameCase{"Disabled", [](Recorder& t) { t.SetEnabled(false); }, true, {"FixedUpdate", "OnDisable"}, {}},
        MidFrameCase{
            "Deactivated", [](Recorder& t) { t.object().SetActive(false); }, true, {"FixedUpdate", "OnDisable"}, {}},
        MidFrameCase{"DisabledAndEnabledAgain",
                     [](Recorder& t) {
                         t.SetEnabled(false);
                         t.SetEnabled(true);
                     },
                     true,
                     {"FixedUpdate", "OnDisable", "OnEnable", "Update", "LateUpdate"},
                     kFrameCalls},
        // Enabled for the first time after the frame's starts: it starts at
        // the next frame, before any frame call, and is not updated unstarted.
        MidFrameCase{"EnabledBeforeItsStart",
                     [](Recorder& t) { t.SetEnabled(true); },
                     false,
                     {"OnEnable"},
                     {"Start", "FixedUpdate", "Update", "LateUpdate"}},
        MidFrameCase{"EnabledTwiceBeforeItsStart",
                     [](Recorder& t) {
                         t.SetEnabled(true);
                         t.SetEnabled(false);
                         t.SetEnabled(true);
                     },
                     false,
                     {"OnEnable", "OnDisable", "OnEnable"},
                     {"Start", "FixedUpdate", "Update", "LateUpdate"}},
        MidFrameCase{"EnabledWhileItsObjectIsInactive",
                     [](Recorder& t) {
                         t.object().SetActive(false);
                         t.SetEnabled(true);
                     },
                     false,
                     {},
                     {}},
        MidFrameCase{"DestroyedAtFrameEnd",
                     [](Recorder& t) { t.scene().Destroy(&t); },
                     true,
                     {"FixedUpdate", "Update", "LateUpdate", "OnDisable", "OnDestroy"},
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A start is once: disabling and enabling again, or deactivating and
// reactivating the object, never runs it a second time.
TEST_F(LifecycleGuard, StartRunsOncePerComponent) {
    Recorder* r = Make("A");
    Frames(1);
    r->SetEnabled(false);
    Frames(1);
    r->SetEnabled(true);
    r->object().SetActive(false);
    Frames(1);
    r->object().SetActive(true);
    Frames(2);
    EXPECT_EQ(journal.Count("A.Start"), 1u);
    EXPECT_EQ(journal.Count("A.Update"), 3u);
    EXPECT_EQ(journal.Count("A.OnEnable"), 3u);
    EXPECT_EQ(journal.Count("A.OnDisable"), 2u);
}

// While creation steps wait, what happens to a waiting component decides
// whether it ever wakes.
TEST_F(LifecycleGuard, DeferredCreationStepsSkipWhatWentMeanwhile) {
    scene.BeginDeferAwake();
    Recorder* gone = Make("Gone");
    Recorder* goneWithObject = Make("GoneWithObject");
    Recorder* disabled = Make("Disabled");
    Recorder* put = Make("PutAway");
    Make("Kept");
    scene.DestroyImmediate(gone);
    scene.DestroyImmediate(&goneWithObject->object());
    disabled->SetEnabled(false);
    put->object().SetActive(false);
    EXPECT_TRUE(journal.lines().empty());
    scene.EndDeferAwake();
    EXPECT_EQ(journal.lines(), (Lines{"Disabled.Awake", "Kept.Awake", "Kept.OnEnable"}));
    EXPECT_FALSE(put->awoken());

    journal.Clear();
    Frames(1);
    EXPECT_EQ(journal.Only({"Start"}), (Lines{"Kept.Start"}));
    put->object().SetActive(true);
    EXPECT_EQ(journal.Of("PutAway"), (Lines{"Awake", "OnEnable"}));
}

// A component added while its object is inactive waits for the activation,
// then wakes once; a second activation only enables.
TEST_F(LifecycleGuard, CreationStepRunsOnceAcrossActivations) {
    Recorder* r = Make("A", nullptr, false);
    Frames(1);
    EXPECT_FALSE(r->awoken());
    for (int i = 0; i < 2; ++i) {
        r->object().SetActive(true);
        Frames(1);
        r->object().SetActive(false);
    }
    EXPECT_EQ(journal.Count("A.Awake"), 1u);
    EXPECT_EQ(journal.Count("A.Start"), 1u);
    EXPECT_EQ(journal.Count("A.OnEnable"), 2u);
}

// A creation step that switches its own component or object off: it gets
// no disable for an enable it never had, and one enable when it is back on.
TEST_F(LifecycleGuard, CreationStepThatSwitchesItselfOffBalancesEnables) {
    struct Case {
        const char* name;
        std::function<void(Recorder&)> inAwake;
        Lines afterAwake;
    };
    const Case cases[] = {
        {"hides its object", [](Recorder& r) { r.object().SetActive(false); }, {"Awake"}},
        {"disables itself", [](Recorder& r) { r.SetEnabled(false); }, {"Awake"}},
        {"disables and enables itself",
         [](Recorder& r) {
             r.SetEnabled(false);
             r.SetEnabled(true);
         },
         {"Awake", "OnEnable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = scene.CreateObject(c.name);
        o->SetActive(false);
        Recorder* r = o->AddComponent<Recorder>(journal);
        r->onAwake = c.inAwake;
        o->SetActive(true);
        EXPECT_EQ(journal.Of(c.name), c.afterAwake);
        o->SetActive(true);
        r->SetEnabled(true);
        Frames(1);
        const std::string n = c.name;
        EXPECT_EQ(journal.Count(n + ".OnEnable"), 1u);
        EXPECT_EQ(journal.Count(n + ".OnDisable"), 0u);
        EXPECT_EQ(journal.Count(n + ".Start"), 1u);
        EXPECT_EQ(journal.Count(n + ".Update"), 1u);
        journal.Clear();
    }
}

// A switched-off component is not disabled again when it goes: destroying it,
// or deactivating or destroying its object, gives it only what applies.
TEST_F(LifecycleGuard, SwitchedOffComponentsGetNoSecondDisable) {
    struct Case {
        const char* name;
        std::function<void(Scene&, Recorder&)> act;
        Lines calls;
    };
    const Case cases[] = {
        {"destroyed", [](Scene& s, Recorder& r) { s.DestroyImmediate(&r); }, {"OnDestroy"}},
        {"object deactivated", [](Scene&, Recorder& r) { r.object().SetActive(false); }, {}},
        {"object destroyed", [](Scene& s, Recorder& r) { s.DestroyImmediate(&r.object()); }, {"OnDestroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder* r = Make(c.name);
        Frames(1);
        r->SetEnabled(false);
        journal.Clear();
        c.act(scene, *r);
        Frames(1);
        EXPECT_EQ(journal.Of(c.name), c.calls);
    }
}

// Pause and quit reach only components that had their creation step: not
// the ones still waiting in a deferred batch.
TEST_F(LifecycleGuard, PauseSkipsComponentsStillWaitingToWake) {
    Make("Early");
    scene.BeginDeferAwake();
    Make("Waiting");
    scene.Pause(true);
    scene.Pause(false);
    scene.EndDeferAwake();
    EXPECT_EQ(journal.Of("Waiting"), (Lines{"Awake", "OnEnable"}));
    EXPECT_EQ(journal.Only({"Pause(true)", "Pause(false)"}), (Lines{"Early.Pause(true)", "Early.Pause(false)"}));
    EXPECT_FALSE(scene.isPaused());
    scene.Pause(true);
    EXPECT_TRUE(scene.isPaused());
}

// Destroy asked of another scene's component (or object) is that scene's to
// carry out, at the end of its own frame.
TEST_F(LifecycleGuard, DestroyWaitsForTheTargetsOwnScene) {
    Recorder* comp = Make("Comp");
    Recorder* whole = Make("Whole");
    Ref<Recorder> compRef = comp;
    Ref<SceneObject> wholeRef = &whole->object();
    Scene other; // newer: the current one
    other.Destroy(comp);
    other.Destroy(&whole->object());
    other.Frame(kFrame);
    EXPECT_TRUE(compRef);
    EXPECT_TRUE(wholeRef);
    scene.Frame(kFrame);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(wholeRef);
    EXPECT_NE(scene.Find("Comp"), nullptr);
}

} // namespace
} // namespace th::test
