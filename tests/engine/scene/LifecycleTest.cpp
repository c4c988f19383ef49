// The order in which the scene calls its components: creation, enabling,
// starting, the per-frame calls, pause and quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "RecorderFixture.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace th::test {
namespace {

using Lifecycle = SceneFixture;

TEST_F(Lifecycle, CreationEnableThenStartBeforeTheFirstFrameUpdates) {
    Make("A");
    Make("B");
    // The creation step and enable run inside AddComponent, Start waits for the frame.
    EXPECT_EQ(journal.lines(), (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));

    journal.Clear();
    // kFrame is long enough for one fixed step here. Each phase goes through both components
    // before the next phase begins, so B has started before A gets its first FixedUpdate.
    scene.Frame(kFrame);
    EXPECT_EQ(journal.lines(), (Lines{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update",
                                      "A.LateUpdate", "B.LateUpdate"}));

    journal.Clear();
    scene.Frame(kFrame);
    EXPECT_EQ(journal.lines(),
              (Lines{"A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

// Components are called in the order they were added to their objects. The child's recorder is
// added before the parent's, so Child comes first although its parent stands above it in the tree.
TEST_F(Lifecycle, DispatchFollowsCreationOrderNotTheHierarchy) {
    SceneObject* parent = scene.CreateObject("Parent");
    SceneObject* child = scene.CreateObject("Child", parent);
    child->AddComponent<Recorder>(journal);
    parent->AddComponent<Recorder>(journal);
    Make("Root");
    Make("Sleeper", nullptr, false); // registered now, though it wakes later
    // Moving Root to the front of its siblings would put it first if the dispatch walked the
    // hierarchy; it is still expected third, after Child and Parent.
    scene.Find("Root")->transform().SetAsFirstSibling();
    scene.Find("Sleeper")->SetActive(true);

    journal.Clear();
    scene.Frame(kFrame);
    EXPECT_EQ(journal.Only({"Update"}), (Lines{"Child.Update", "Parent.Update", "Root.Update", "Sleeper.Update"}));
    EXPECT_EQ(journal.Only({"Start"}), (Lines{"Child.Start", "Parent.Start", "Root.Start", "Sleeper.Start"}));
}

TEST_F(Lifecycle, ObjectCreatedInactiveWakesOnFirstActivationOnly) {
    Recorder* r = Make("A", nullptr, false);
    Frames(2);
    EXPECT_TRUE(journal.lines().empty());
    EXPECT_FALSE(r->awoken());

    r->object().SetActive(true);
    EXPECT_EQ(journal.lines(), (Lines{"A.Awake", "A.OnEnable"}));
    scene.Frame(kFrame);
    r->object().SetActive(false);
    Frames(2);
    r->object().SetActive(true);
    scene.Frame(kFrame);
    // The second activation brings an OnEnable but no second Awake or Start, and the two frames
    // spent inactive leave no entry between OnDisable and OnEnable.
    EXPECT_EQ(journal.Of("A"), (Lines{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "OnDisable",
                                      "OnEnable", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(Lifecycle, ChildOfAnInactiveParentWakesWithTheParent) {
    SceneObject* parent = scene.CreateObject("Parent");
    parent->SetActive(false);
    Recorder* child = Make("Child", parent);
    Recorder* grandchild = Make("Grandchild", &child->object());
    // The child's own setting stays on under an inactive parent. Only the combined state is off,
    // and that is what holds back its Awake even though the recorder was added to an object that
    // is itself active.
    EXPECT_FALSE(child->object().activeInHierarchy());
    EXPECT_TRUE(child->object().activeSelf());
    EXPECT_TRUE(journal.lines().empty());

    parent->SetActive(true);
    EXPECT_EQ(journal.lines(), (Lines{"Child.Awake", "Child.OnEnable", "Grandchild.Awake", "Grandchild.OnEnable"}));
    EXPECT_TRUE(grandchild->object().activeInHierarchy());

    // Only the parent is switched, yet both descendants get a disable, the upper one first. Their
    // own settings are untouched, which is why activeSelf still reads true for the grandchild.
    journal.Clear();
    parent->SetActive(false);
    EXPECT_EQ(journal.lines(), (Lines{"Child.OnDisable", "Grandchild.OnDisable"}));
    EXPECT_TRUE(grandchild->object().activeSelf());
    EXPECT_FALSE(grandchild->object().activeInHierarchy());
}

TEST_F(Lifecycle, DisabledComponentWakesButWaitsForEnableToStartAndUpdate) {
    // Disabled before the object is first activated: Awake depends on the object's activity alone,
    // while OnEnable, Start and the frame calls also need the component's flag.
    Recorder* r = Make("A", nullptr, false);
    r->SetEnabled(false);
    r->object().SetActive(true);
    Frames(2);
    EXPECT_EQ(journal.Of("A"), (Lines{"Awake"}));
    EXPECT_FALSE(r->isActiveAndEnabled());

    r->SetEnabled(true);
    EXPECT_TRUE(r->isActiveAndEnabled());
    scene.Frame(kFrame);
    // Disabling between frames gives the OnDisable at once, and the frame that follows adds
    // nothing, so the list ends there.
    r->SetEnabled(false);
    scene.Frame(kFrame);
    EXPECT_EQ(journal.Of("A"),
              (Lines{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "OnDisable"}));
}

// An object created from inside a frame call: it must start before its first
// update of any kind and never be updated before it started.
struct SpawnCase {
    // Picks the hook that does the spawning and also serves as the test's name suffix, so it has
    // to be unique among the cases and a valid identifier part.
    const char* spawnIn;
    Lines firstFrame;  // what the new object gets in the frame it was created in
    Lines secondFrame; // and in the next one
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in failure messages, so it must stay in the namespace of SpawnCase.
void PrintTo(const SpawnCase& c, std::ostream* os) {
    *os << "spawned in " << c.spawnIn;
}

class SpawnDuringFrame : public SceneFixture, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnDuringFrame, NewObjectStartsBeforeItsFirstUpdate) {
    const SpawnCase& sc = GetParam();
    Recorder* spawner = Make("Spawner", nullptr, false);
    bool spawned = false;
    Recorder::Hook spawn = [&](Recorder&) {
        // The hook can run more than once, for instance in both fixed steps of a frame and again
        // in the next frame. Without the guard several objects named New would share one name in
        // the journal and their calls would be mixed.
        if (spawned) return;
        spawned = true;
        Make("New");
    };
    // Held as a std::string so that the comparisons below look at the text; comparing two const
    // char* values would compare addresses.
    const std::string where = sc.spawnIn;
    if (where == "Start") spawner->onStart = spawn;
    if (where == "FixedUpdate") spawner->onFixedUpdate = spawn;
    if (where == "Update") spawner->onUpdate = spawn;
    if (where == "LateUpdate") spawner->onLateUpdate = spawn;
    spawner->object().SetActive(true);

    // Two fixed steps in a frame are what make the FixedUpdate case meaningful: an object made in
    // the first step is there during the second, where it could wrongly be called before its
    // Start.
    const float twoFixedSteps = 2 * Time::kFixedDeltaTime;
    scene.Frame(twoFixedSteps);
    EXPECT_EQ(journal.Of("New"), sc.firstFrame);
    journal.Clear();
    scene.Frame(twoFixedSteps);
    EXPECT_EQ(journal.Of("New"), sc.secondFrame);
}

const Lines kSteady{"FixedUpdate", "FixedUpdate", "Update", "LateUpdate"};
const Lines kStartThenSteady{"Start", "FixedUpdate", "FixedUpdate", "Update", "LateUpdate"};

// Starts run before the fixed steps and again before Update. An object made in Start therefore
// gets the whole frame, and one made in FixedUpdate joins at Update. One made in Update or
// LateUpdate has missed both rounds and starts in the next frame, ahead of that frame's fixed
// steps.
INSTANTIATE_TEST_SUITE_P(
    Scene, SpawnDuringFrame,
    ::testing::Values(SpawnCase{"Start",
                                {"Awake", "OnEnable", "Start", "FixedUpdate", "FixedUpdate", "Update", "LateUpdate"},
                                kSteady},
                      // The second fixed step of the frame skips it: it has not started yet.
                      SpawnCase{"FixedUpdate", {"Awake", "OnEnable", "Start", "Update", "LateUpdate"}, kSteady},
                      SpawnCase{"Update", {"Awake", "OnEnable"}, kStartThenSteady},
                      SpawnCase{"LateUpdate", {"Awake", "OnEnable"}, kStartThenSteady}),
    [](const auto& info) { return std::string(info.param.spawnIn); });

TEST_F(Lifecycle, PauseAndQuitReachEveryAwokenComponentOnAnActiveObject) {
    Make("Active");
    Recorder* disabled = Make("Disabled");
    disabled->SetEnabled(false);
    Make("NeverActive", nullptr, false);
    // Asleep has had its Awake but its object is inactive, and NeverActive has not woken at all,
    // so neither hears of the pause. Disabled does: the component's own flag is not considered.
    Recorder* asleep = Make("Asleep");
    asleep->object().SetActive(false);
    scene.Frame(kFrame);

    journal.Clear();
    scene.Pause(true);
    EXPECT_TRUE(scene.isPaused());
    scene.Pause(false);
    EXPECT_FALSE(scene.isPaused());
    EXPECT_EQ(journal.lines(),
              (Lines{"Active.Pause(true)", "Disabled.Pause(true)", "Active.Pause(false)", "Disabled.Pause(false)"}));
}

TEST_F(Lifecycle, QuitRunsQuitHandlersThenDestroysEverythingWhileQuitting) {
    Recorder* active = Make("Active");
    Make("Disabled")->SetEnabled(false);
    Make("NeverActive", nullptr, false);
    Make("Asleep")->object().SetActive(false);
    Make("Child", &active->object());
    // Something made during quit goes with the rest.
    active->onQuit = [&](Recorder&) { Make("MadeInQuit"); };
    scene.Frame(kFrame);

    journal.Clear();
    EXPECT_FALSE(scene.isQuitting());
    scene.Quit();
    EXPECT_TRUE(scene.isQuitting());
    // Called outside a frame, Quit has finished the teardown by the time it returns, so the scene
    // can be checked without running another frame.
    EXPECT_EQ(scene.ObjectCount(), 0u);
    EXPECT_TRUE(scene.roots().empty());

    const Lines& all = journal.lines();
    // Asleep is left out because its object is inactive. MadeInQuit is created during this
    // dispatch and gets no Quit call of its own, though it is still torn down below.
    EXPECT_EQ(journal.Only({"Quit"}), (Lines{"Active.Quit", "Disabled.Quit", "Child.Quit"}));
    const auto lastQuit = std::find(all.begin(), all.end(), "Child.Quit");
    // Teardown entries end in "OnDisable" or, like "OnDestroy(quitting)", in a closing
    // parenthesis. The earliest of them has to come after the last quit handler, Child's.
    const auto firstTeardown = std::find_if(
        all.begin(), all.end(), [](const std::string& l) { return l.ends_with("OnDisable") || l.ends_with(")"); });
    EXPECT_LT(lastQuit - all.begin(), firstTeardown - all.begin()) << "teardown began before every quit handler ran";
    EXPECT_EQ(journal.Count("MadeInQuit.OnDestroy(quitting)"), 1u);
    // All four had their Awake at some point, so each gets one destroy handler, whether it was
    // enabled, disabled or on an inactive object when the quit came.
    for (const char* name : {"Active", "Disabled", "Asleep", "Child"}) {
        EXPECT_EQ(journal.Count(std::string(name) + ".OnDestroy(quitting)"), 1u) << name;
    }
    // Only compares the whole call name, so entries written as "OnDestroy(quitting)" do not match
    // here and the list is expected to be empty.
    EXPECT_EQ(journal.Only({"OnDestroy"}), Lines{}) << "a component was destroyed without the quitting flag";
    EXPECT_EQ(journal.Of("NeverActive"), Lines{}) << "a component that never woke has nothing to tear down";
}

// A component quitting the game from its own frame call keeps running to the
// end of that call; the rest of the frame is skipped and everything goes when
// the frame ends.
TEST_F(Lifecycle, QuitFromInsideAFrameEndsTheFrameThenDestroysEverything) {
    Recorder* quitter = Make("Quitter");
    Make("Later");
    // Gets Start out of the way before the hook is set, so the quit falls in the middle of an
    // ordinary frame, with Later's Update still ahead.
    scene.Frame(kFrame);
    bool stillHere = false;
    quitter->onUpdate = [&](Recorder& self) {
        self.scene().Quit();
        self.Note("AfterQuit"); // touches the component after the quit: it must still exist
        stillHere = true;
    };
    journal.Clear();
    scene.Frame(kFrame);
    EXPECT_TRUE(stillHere);
    EXPECT_EQ(journal.Only({"Update", "LateUpdate", "AfterQuit"}), (Lines{"Quitter.Update", "Quitter.AfterQuit"}))
        << "frame calls after the quit still ran";
    // Quit handlers still reach every component, including Later, whose Update was skipped.
    EXPECT_EQ(journal.Only({"Quit"}), (Lines{"Quitter.Quit", "Later.Quit"}));
    EXPECT_EQ(journal.Count("Quitter.OnDestroy(quitting)"), 1u);
    EXPECT_EQ(scene.ObjectCount(), 0u);
    scene.Frame(kFrame); // a frame after the quit does nothing
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// Quitting from a pause handler (the dispatch still walks the components)
// waits for the dispatch to finish.
TEST_F(Lifecycle, QuitFromAPauseHandlerWaitsForTheDispatch) {
    Make("First");
    Recorder* second = Make("Second");
    Make("Third");
    scene.Frame(kFrame);
    (void)second;
    journal.Clear();
    struct Quitter : Component {
        void OnApplicationPause(bool paused) override {
            if (paused) scene().Quit();
        }
    };
    second->object().AddComponent<Quitter>();
    scene.Pause(true);
    EXPECT_EQ(journal.Count("Third.Pause(true)"), 1u) << "the pause dispatch was cut short";
    // The quit requested by the handler is carried out before Pause returns; no further frame is
    // needed to empty the scene.
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// Records the scene's system hooks into the same journal, to check where they
// fall among the component calls.
class RecordingSystem : public SceneSystem {
public:
    explicit RecordingSystem(Journal& j) : journal_(j) {}
    void BeginFrame() override { journal_.Add("sys.BeginFrame"); }
    void FixedStep() override { journal_.Add("sys.FixedStep"); }
    void AfterRoutines() override { journal_.Add("sys.AfterRoutines"); }
    void AfterLateUpdate() override { journal_.Add("sys.AfterLateUpdate"); }
    void Render() override { journal_.Add("sys.Render"); }
    void EndFrame() override { journal_.Add("sys.EndFrame"); }
    void BeginDispatch(LifecycleDispatch d) override { journal_.Add("sys.Begin" + Name(d)); }
    void EndDispatch(LifecycleDispatch d) override { journal_.Add("sys.End" + Name(d)); }

private:
    // Resuming is a dispatch of its own here, while components see it as Pause(false). Any value
    // other than Pause and Resume is written as Quit, so a new dispatch kind needs its own branch.
    static std::string Name(LifecycleDispatch d) {
        return d == LifecycleDispatch::Pause ? "Pause" : d == LifecycleDispatch::Resume ? "Resume" : "Quit";
    }
    Journal& journal_;
};

// Has no end of its own and notes once after each resume. The note shows where in the frame
// waiting routines are continued: after Update and before the systems' AfterRoutines.
Routine NoteEveryFrame(Recorder& r) {
    for (;;) {
        co_await NextFrame();
        r.Note("Routine");
    }
}

// Readers of the camera (billboards) note the stage they run in.
class PreRenderNote : public Component {
public:
    explicit PreRenderNote(Journal& j) : journal_(j) {}

private:
    void PreRender() override { journal_.Add(object().name() + ".PreRender"); }
    Journal& journal_;
};

TEST_F(Lifecycle, FramePhasesInterleaveSystemsAndComponents) {
    // The scene takes ownership; the returned pointer is kept only to check that GetSystem finds
    // the same system by its type.
    auto* sys = scene.AddSystem(std::make_unique<RecordingSystem>(journal));
    EXPECT_EQ(scene.GetSystem<RecordingSystem>(), sys);
    Recorder* a = Make("A");
    a->object().AddComponent<PreRenderNote>(journal);
    Recorder* doomed = Make("Doomed");
    doomed->SetEnabled(false); // keeps its frame calls out of the way
    a->onStart = [](Recorder& r) { r.StartRoutine(NoteEveryFrame(r)); };
    a->onUpdate = [&](Recorder&) {
        // The count is 1 during the second frame, the one being recorded, so the destroy request
        // falls there and not in the frame that runs the starts.
        if (Time::frameCount() == 1) scene.Destroy(&doomed->object());
    };
    scene.Frame(kFrame);

    journal.Clear();
    scene.Frame(2 * Time::kFixedDeltaTime);
    // Each of the two fixed steps is completed by the systems before the next begins. Doomed is
    // asked to go in Update but is destroyed only after rendering and before EndFrame. Being
    // disabled already, it gets OnDestroy without an OnDisable.
    EXPECT_EQ(journal.lines(),
              (Lines{"sys.BeginFrame", "A.FixedUpdate", "sys.FixedStep", "A.FixedUpdate", "sys.FixedStep", "A.Update",
                     "A.Routine", "sys.AfterRoutines", "A.LateUpdate", "sys.AfterLateUpdate", "A.PreRender",
                     "sys.Render", "Doomed.OnDestroy", "sys.EndFrame"}));

    journal.Clear();
    scene.Pause(true);
    scene.Pause(false);
    scene.Quit();
    // Teardown starts only after the systems have seen the end of the quit dispatch, so A's
    // disable and destroy come after sys.EndQuit.
    EXPECT_EQ(journal.lines(), (Lines{"sys.BeginPause", "A.Pause(true)", "sys.EndPause", "sys.BeginResume",
                                      "A.Pause(false)", "sys.EndResume", "sys.BeginQuit", "A.Quit", "sys.EndQuit",
                                      "A.OnDisable", "A.OnDestroy(quitting)"}));
}

// The scene skips the frame calls a type does not override; whichever way a
// type overrides them, they must still arrive.
struct Counts {
    int fixed = 0, update = 0, late = 0;
};
class PublicCalls : public Component {
public:
    explicit PublicCalls(Counts& c) : counts(c) {}
    void FixedUpdate() override { ++counts.fixed; }
    void Update() override { ++counts.update; }
    void LateUpdate() override { ++counts.late; }
    Counts& counts;
};
// Access does not affect a virtual call, but code that names PrivateCalls::Update from outside the
// class is refused. Detection of overrides must not take that refusal to mean that there is no
// override.
class PrivateCalls : public Component {
public:
    explicit PrivateCalls(Counts& c) : counts(c) {}
    Counts& counts;

private:
    void FixedUpdate() override { ++counts.fixed; }
    void Update() override { ++counts.update; }
    void LateUpdate() override { ++counts.late; }
};
class UpdateOnlyBase : public Component {
public:
    explicit UpdateOnlyBase(Counts& c) : counts(c) {}
    Counts& counts;

protected:
    void Update() override { ++counts.update; }
};
// Declares LateUpdate only. Its Update comes from the class between it and Component, so looking
// just at what the most derived class declares would miss it.
class InheritsItsUpdate : public UpdateOnlyBase {
public:
    using UpdateOnlyBase::UpdateOnlyBase;

protected:
    void LateUpdate() override { ++counts.late; }
};
// Runs Component's own FixedUpdate from within its override. Reaching the default must not be
// taken as proof that the type has no override, or the fixed calls would stop after the first.
class CallsBaseUpdate : public UpdateOnlyBase {
public:
    using UpdateOnlyBase::UpdateOnlyBase;

protected:
    void FixedUpdate() override {
        Component::FixedUpdate();
        ++counts.fixed;
    }
};

TEST_F(Lifecycle, FrameCallsArriveHoweverATypeOverridesThem) {
    Counts pub, priv, inherited, callsBase, handedOver;
    scene.CreateObject("Public")->AddComponent<PublicCalls>(pub);
    scene.CreateObject("Private")->AddComponent<PrivateCalls>(priv);
    scene.CreateObject("Inherited")->AddComponent<InheritsItsUpdate>(inherited);
    scene.CreateObject("CallsBase")->AddComponent<CallsBaseUpdate>(callsBase);
    // Built elsewhere (a scene file, a template copy) and handed over as a Component.
    scene.CreateObject("HandedOver")->AddComponent(std::unique_ptr<Component>(new PrivateCalls(handedOver)));
    Frames(3);

    // All five types go through the same three checks, so the label is what tells in a failure
    // message which kind of override lost its calls.
    auto expect = [](const Counts& c, int fixed, int update, int late, const char* who) {
        EXPECT_EQ(c.fixed, fixed) << who;
        EXPECT_EQ(c.update, update) << who;
        EXPECT_EQ(c.late, late) << who;
    };
    expect(pub, 3, 3, 3, "public overrides");
    expect(priv, 3, 3, 3, "private overrides");
    // The zeros here and in the next case belong to calls the type does not override; its counter
    // stays untouched.
    expect(inherited, 0, 3, 3, "an override inherited from a base");
    expect(callsBase, 3, 3, 0, "an override calling the base");
    // Handed over as a unique_ptr to Component, so the static type says nothing about the
    // overrides; they have to be found from the object itself.
    expect(handedOver, 3, 3, 3, "a component handed over built");
}

// Deferrals nest, and only the end that matches the first begin releases the waiting components.
// They then wake in the order they were added, each getting its Awake and OnEnable before the next
// one's Awake.
TEST_F(Lifecycle, DeferredCreationStepsRunInCreationOrderAtTheOutermostEnd) {
    scene.BeginDeferAwake();
    SceneObject* root = scene.CreateObject("Root");
    SceneObject* sleeper = scene.CreateObject("Sleeper");
    sleeper->SetActive(false);
    sleeper->AddComponent<Recorder>(journal);
    scene.BeginDeferAwake(); // a template copied while building the scene
    Make("Inner", root);
    scene.EndDeferAwake();
    EXPECT_TRUE(journal.lines().empty()) << "an inner end must not run the creation steps";
    // Added after Inner, so it wakes after Inner although its object is the parent.
    root->AddComponent<Recorder>(journal);
    Make("Dropped")->object().SetActive(false); // deactivated before the end: waits
    sleeper->SetActive(true);                   // activated last, created before Inner
    scene.EndDeferAwake();

    EXPECT_EQ(journal.lines(), (Lines{"Sleeper.Awake", "Sleeper.OnEnable", "Inner.Awake", "Inner.OnEnable",
                                      "Root.Awake", "Root.OnEnable"}));

    journal.Clear();
    // Dropped was passed over when the batch ended and did not lose its creation step: the first
    // activation runs it straight away.
    scene.Find("Dropped")->SetActive(true);
    EXPECT_EQ(journal.lines(), (Lines{"Dropped.Awake", "Dropped.OnEnable"}));
    // After the end, creation steps run at once again.
    journal.Clear();
    Make("After");
    EXPECT_EQ(journal.lines(), (Lines{"After.Awake", "After.OnEnable"}));
}

TEST_F(Lifecycle, CreationStepsSeeEverySiblingWhenDeferred) {
    // What deferring is for: a creation step that looks up a component made
    // after it in the same file.
    scene.BeginDeferAwake();
    Recorder* first = Make("First");
    bool found = false;
    // Setting the hook after Make works only because the creation step is deferred; otherwise
    // Awake would already have run inside Make and found would stay false.
    first->onAwake = [&](Recorder& r) {
        found = r.scene().Find("Second") && r.scene().Find("Second")->GetComponent<Recorder>();
    };
    Make("Second");
    scene.EndDeferAwake();
    EXPECT_TRUE(found);
}

} // namespace
} // namespace th::test
