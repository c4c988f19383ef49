// Routines: when they resume, how they wait, awaiting other routines, and how
// they stop.
#include <gtest/gtest.h>

#include <stdexcept>

#include "../scene/RecorderFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace th::test {
namespace {

// Frames of a quarter second: exact in binary, so clocks compare exactly.
constexpr float kQuarter = 0.25f;

// Logs when its coroutine frame is freed, to see stopped routines let go.
struct Guard {
    // Must outlive the coroutine frame, because the destructor writes through it. The note appears
    // both when a routine runs to its end and when it is stopped while suspended.
    Recorder* r;
    const char* what;
    ~Guard() { r->Note(std::string(what) + " freed"); }
};

// Gives the frame count at the moment of the call, such as "@3". The count goes up after a frame's
// calls, so code run inside the very first frame sees 0.
std::string At() {
    std::string at = std::to_string(Time::frameCount());
    at.insert(at.begin(), '@');
    return at;
}

// The coroutine keeps only a reference to the recorder, so the recorder has to live as long as the
// routine can still be resumed.
Routine TwoFrames(Recorder& r) {
    r.Note("begin");
    co_await NextFrame();
    r.Note("one");
    co_await NextFrame();
    r.Note("two");
}

using Routines = SceneFixture;

TEST_F(Routines, RunAtOnceToTheFirstWaitThenAfterTheFrameUpdates) {
    Recorder* a = Make("A");
    // Gets the first frame's calls out of the way, so that the journal below holds nothing but the
    // routine and the two frames under test.
    scene.Frame(kFrame);
    journal.Clear();
    const RoutineId id = a->StartRoutine(TwoFrames(*a));
    EXPECT_NE(id, 0u);
    // The first note is there before any frame runs: StartRoutine itself runs the body up to its
    // first wait.
    EXPECT_EQ(journal.lines(), (Lines{"A.begin"}));
    EXPECT_TRUE(scene.routines().IsRunning(id));

    Frames(2);
    EXPECT_EQ(journal.Only({"begin", "one", "two", "Update", "LateUpdate"}),
              (Lines{"A.begin", "A.Update", "A.one", "A.LateUpdate", "A.Update", "A.two", "A.LateUpdate"}));
    // The second resume ran the body to its end, which retires the id without a call to stop it.
    EXPECT_FALSE(scene.routines().IsRunning(id));
    EXPECT_EQ(scene.routines().Count(), 0u);
}

// Whatever it waits for, a routine is not resumed in the frame it waited in;
// one that waited outside any frame resumes in the next frame.
struct WaitCase {
    const char* name;
    // One signature for all the waits, so that they can share a table; only the condition uses the
    // flag.
    Routine (*make)(Recorder&, bool& flag);
};
Routine ByNextFrame(Recorder& r, bool&) {
    co_await NextFrame();
    r.Note("resumed" + At());
}
Routine ByZeroSeconds(Recorder& r, bool&) {
    co_await WaitSeconds(0);
    r.Note("resumed" + At());
}
Routine ByZeroRealSeconds(Recorder& r, bool&) {
    co_await WaitRealSeconds(0);
    r.Note("resumed" + At());
}
Routine ByCondition(Recorder& r, bool& flag) {
    // The lambda reads the caller's variable each time it is asked, so that variable must stay
    // alive while the routine waits.
    co_await WaitUntil([&flag] { return flag; });
    r.Note("resumed" + At());
}

// The order must match the names in Where, which uses the value as an index; an enumerator without
// a name there would read past the array.
enum class StartedIn { AwakeBeforeTheFirstFrame, Update, LateUpdate, BetweenFrames };
struct ResumeCase {
    WaitCase wait;
    StartedIn startedIn;
    const char* expected; // frame count when it resumed
};
const char* Where(StartedIn s) {
    static const char* const names[] = {"Awake", "Update", "LateUpdate", "BetweenFrames"};
    return names[static_cast<int>(s)];
}
void PrintTo(const ResumeCase& c, std::ostream* os) {
    *os << c.wait.name << " started in " << Where(c.startedIn);
}

class FirstResume : public SceneFixture, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(FirstResume, NeverInTheFrameItWaitedIn) {
    const ResumeCase& c = GetParam();
    bool flag = false;
    auto start = [&](Recorder& r) {
        // The flag has to be false here: a condition that already holds does not suspend at all,
        // and the case would then test nothing.
        r.StartRoutine(c.wait.make(r, flag));
        flag = true; // a condition that comes true in the same frame still waits
    };
    // Made inactive so that the hooks are in place before SetActive(true) below lets Awake run.
    Recorder* a = Make("A", nullptr, false);
    if (c.startedIn == StartedIn::AwakeBeforeTheFirstFrame) a->onAwake = start;
    if (c.startedIn == StartedIn::Update)
        a->onUpdate = [&](Recorder& r) {
            if (Time::frameCount() == 1) start(r);
        };
    if (c.startedIn == StartedIn::LateUpdate)
        a->onLateUpdate = [&](Recorder& r) {
            if (Time::frameCount() == 1) start(r);
        };
    a->object().SetActive(true);
    if (c.startedIn == StartedIn::BetweenFrames) {
        // Runs frames 0 and 1, so the routine starts with the count at 2 and the next frame is
        // number 2.
        Frames(2);
        start(*a);
    }
    Frames(4);
    // A resume in another frame would carry another number, such as "resumed@1", and leave this
    // list empty.
    EXPECT_EQ(journal.Only({c.expected}), Lines{std::string("A.") + c.expected});
}

const WaitCase kWaits[] = {{"NextFrame", ByNextFrame},
                           {"ZeroSeconds", ByZeroSeconds},
                           {"ZeroRealSeconds", ByZeroRealSeconds},
                           {"Condition", ByCondition}};

std::vector<ResumeCase> ResumeCases() {
    std::vector<ResumeCase> cases;
    for (const WaitCase& w : kWaits) {
        // Awake comes before frame 0, which is therefore the next frame and may resume it. The
        // Update and LateUpdate hooks fire in frame 1, so their first chance is frame 2.
        cases.push_back({w, StartedIn::AwakeBeforeTheFirstFrame, "resumed@0"});
        cases.push_back({w, StartedIn::Update, "resumed@2"});
        cases.push_back({w, StartedIn::LateUpdate, "resumed@2"});
        cases.push_back({w, StartedIn::BetweenFrames, "resumed@2"});
    }
    return cases;
}

std::string ResumeCaseName(const ::testing::TestParamInfo<ResumeCase>& info) {
    return std::string(info.param.wait.name) + "_" + Where(info.param.startedIn);
}

INSTANTIATE_TEST_SUITE_P(Routine, FirstResume, ::testing::ValuesIn(ResumeCases()), ResumeCaseName);

// Timed waits in quarter-second frames: game seconds follow the time scale,
// real seconds do not.
struct TimedCase {
    const char* name;
    bool real;
    float scale;
    int expectedFrames; // frames until it resumed; 0 = still waiting after 40
};
void PrintTo(const TimedCase& c, std::ostream* os) {
    *os << c.name;
}

Routine WaitOneSecond(Recorder& r, bool real) {
    if (real)
        co_await WaitRealSeconds(1);
    else
        co_await WaitSeconds(1);
    r.Note("resumed");
}

class TimedWait : public SceneFixture, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedWait, ResumesWhenItsClockHasRunTheTime) {
    const TimedCase& c = GetParam();
    Recorder* a = Make("A");
    // Set before the routine starts, so that the whole wait runs at one speed. At half speed a
    // frame adds 0.25 * 0.5 = 0.125 game seconds, and 8 frames make the second; at double speed a
    // frame adds 0.5, and 2 are enough.
    Time::SetTimeScale(c.scale);
    a->StartRoutine(WaitOneSecond(*a, c.real));
    int frames = 0;
    // The limit ends the loop for the paused game clock, whose wait never finishes; 40 frames are
    // ten real seconds, far beyond the longest wait expected to end.
    while (frames < 40 && journal.Count("A.resumed") == 0) {
        scene.Frame(kQuarter);
        ++frames;
    }
    EXPECT_EQ(journal.Count("A.resumed") ? frames : 0, c.expectedFrames);
}

INSTANTIATE_TEST_SUITE_P(Routine, TimedWait,
                         ::testing::Values(TimedCase{"Game", false, 1, 4}, TimedCase{"GameAtHalfSpeed", false, 0.5f, 8},
                                           TimedCase{"GameAtDoubleSpeed", false, 2, 2},
                                           TimedCase{"GameWhilePaused", false, 0, 0},
                                           TimedCase{"RealWhilePaused", true, 0, 4},
                                           TimedCase{"RealAtDoubleSpeed", true, 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

Routine UntilFlag(Recorder& r, const bool& flag) {
    r.Note("waiting");
    co_await WaitUntil([&flag] { return flag; });
    r.Note("resumed" + At());
}

TEST_F(Routines, WaitUntilResumesInTheFrameTheConditionTurnsTrue) {
    Recorder* a = Make("A");
    bool flag = false;
    const RoutineId id = a->StartRoutine(UntilFlag(*a, flag));
    Frames(3);
    EXPECT_TRUE(scene.routines().IsRunning(id));
    // The flag is true from the Update of frame 3 to the Update of frame 4 only. Resuming at 3
    // shows that conditions are tested after Update in the same frame; a test made before it would
    // give 4.
    a->onUpdate = [&](Recorder&) { flag = Time::frameCount() == 3; };
    Frames(3);
    EXPECT_EQ(journal.Only({"resumed@3"}), (Lines{"A.resumed@3"}));

    // Already true: no wait at all.
    journal.Clear();
    flag = true;
    a->onUpdate = nullptr;
    a->StartRoutine(UntilFlag(*a, flag));
    // Six frames have run and no seventh has begun, so "@6" comes from inside StartRoutine itself.
    EXPECT_EQ(journal.lines(), (Lines{"A.waiting", "A.resumed@6"}));
}

Routine Grandchild(Recorder& r) {
    r.Note("g.begin");
    co_await NextFrame();
    r.Note("g.end");
}
Routine Child(Recorder& r) {
    // Declared first so that it lives across both waits; its note tells when the child's locals
    // are destroyed, whether by finishing or by being stopped.
    Guard g{&r, "child"};
    r.Note("c.begin");
    co_await Grandchild(r);
    r.Note("c.middle");
    co_await WaitSeconds(0.5f);
    r.Note("c.end");
}
Routine Parent(Recorder& r) {
    r.Note("p.begin");
    co_await Child(r);
    r.Note("p.end");
}
Routine Instant(Recorder& r) {
    r.Note("i");
    // Needed to make this function a coroutine, since it has no co_await; it finishes without ever
    // suspending.
    co_return;
}
Routine ParentOfInstant(Recorder& r) {
    r.Note("p.begin");
    co_await Instant(r);
    r.Note("p.end");
}

TEST_F(Routines, AwaitedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    Recorder* a = Make("A");
    scene.Frame(kQuarter);
    journal.Clear();
    const RoutineId id = a->StartRoutine(Parent(*a));
    // Awaiting a routine starts it on the spot, so one call goes three levels deep before the
    // grandchild's wait suspends the whole chain.
    EXPECT_EQ(journal.lines(), (Lines{"A.p.begin", "A.c.begin", "A.g.begin"}));
    journal.Clear();
    Frames(3, kQuarter);
    // Frame 1: the grandchild ends, the child goes on to its wait; frame 3: half a second later.
    EXPECT_EQ(
        journal.Only({"g.end", "c.middle", "c.end", "child freed", "p.end", "Update"}),
        (Lines{"A.Update", "A.g.end", "A.c.middle", "A.Update", "A.Update", "A.c.end", "A.child freed", "A.p.end"}));
    EXPECT_FALSE(scene.routines().IsRunning(id));

    journal.Clear();
    a->StartRoutine(ParentOfInstant(*a));
    // An awaited routine that never waits costs no frame: the parent carries on within the same
    // StartRoutine call.
    EXPECT_EQ(journal.lines(), (Lines{"A.p.begin", "A.i", "A.p.end"}));
}

// Waits before each note, so the number of notes equals the number of times it was resumed, and
// starting it adds none.
Routine Forever(Recorder& r, const char* name) {
    Guard g{&r, name};
    for (;;) {
        co_await NextFrame();
        r.Note(name);
    }
}

TEST_F(Routines, StopByHandleEndsThatRoutineOnly) {
    Recorder* a = Make("A");
    const RoutineId x = a->StartRoutine(Forever(*a, "x"));
    const RoutineId y = a->StartRoutine(Forever(*a, "y"));
    scene.Frame(kFrame);
    a->StopRoutine(x);
    // Checked before another frame runs: stopping a suspended routine frees it inside the call,
    // not at its next turn.
    EXPECT_EQ(journal.Count("A.x freed"), 1u) << "a stopped routine lets go of its frame";
    EXPECT_FALSE(scene.routines().IsRunning(x));
    EXPECT_TRUE(scene.routines().IsRunning(y));
    Frames(2);
    EXPECT_EQ(journal.Count("A.x"), 1u);
    // One resume in the first frame and two after the stop; removing x did not make y miss a turn.
    EXPECT_EQ(journal.Count("A.y"), 3u);
    a->StopRoutine(x); // again: nothing
    a->StopAllRoutines();
    EXPECT_EQ(journal.Count("A.y freed"), 1u);
    EXPECT_EQ(scene.routines().Count(), 0u);
}

TEST_F(Routines, StoppingAParentFreesTheChildItAwaits) {
    Recorder* a = Make("A");
    const RoutineId id = a->StartRoutine(Parent(*a));
    // The parent is suspended in the child, and the child in the grandchild. The one id stands for
    // the chain, so stopping it must free the inner frames too.
    a->StopRoutine(id);
    EXPECT_EQ(journal.Count("A.child freed"), 1u);
    // Long enough for the chain to have finished had it survived, so the missing "g.end" means
    // that it was never resumed.
    Frames(3, kQuarter);
    EXPECT_EQ(journal.Count("A.g.end"), 0u);
}

// The id comes by reference because the body starts before StartRoutine has returned it. It is
// read only after the first wait, when the caller has stored it; earlier it would still be 0.
Routine StopsItself(Recorder& r, RoutineId& self) {
    Guard g{&r, "self"};
    co_await NextFrame();
    r.StopRoutine(self);
    // A routine that stops itself is not cut off in the middle: it runs on to its next wait, and
    // is then freed instead of resumed.
    r.Note("stopped");
    co_await NextFrame();
    r.Note("after stop");
}

TEST_F(Routines, RoutineCanStopItselfByItsHandle) {
    Recorder* a = Make("A");
    // Declared apart from the call because the routine keeps a reference to it, so it must also
    // outlive the routine.
    RoutineId self = 0;
    self = a->StartRoutine(StopsItself(*a, self));
    Frames(3);
    EXPECT_EQ(journal.Count("A.stopped"), 1u);
    EXPECT_EQ(journal.Count("A.after stop"), 0u);
    EXPECT_EQ(journal.Count("A.self freed"), 1u);
}

// What ends the routines of a component, and what does not.
struct OwnerCase {
    const char* name;
    void (*act)(Scene&, Recorder& owner);
    bool stops;
    std::size_t resumes; // of the owner's routine, over four frames
};
void PrintTo(const OwnerCase& c, std::ostream* os) {
    *os << c.name;
}

class RoutineOwner : public SceneFixture, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(RoutineOwner, RoutinesEndWithTheirComponent) {
    const OwnerCase& c = GetParam();
    Recorder* a = Make("A");
    Recorder* bystander = Make("B");
    const RoutineId mine = a->StartRoutine(Forever(*a, "mine"));
    const RoutineId other = bystander->StartRoutine(Forever(*bystander, "other"));
    // The plain pointer may dangle once the action has destroyed the component; the Ref can be
    // tested for that.
    Ref<Recorder> owner = a;
    // Gives the routine one resume before the action, so "mine" is noted at least once in each
    // case.
    scene.Frame(kFrame);
    c.act(scene, *a);
    Frames(2);
    if (owner && !owner->object().activeSelf()) owner->object().SetActive(true); // no comeback either
    Frames(1);

    EXPECT_EQ(scene.routines().IsRunning(mine), !c.stops);
    EXPECT_EQ(journal.Count("A.mine freed"), c.stops ? 1u : 0u);
    // Four frames run in all: one before the action, two after it, and one after the possible
    // reactivation.
    EXPECT_EQ(journal.Count("A.mine"), c.resumes);
    EXPECT_TRUE(scene.routines().IsRunning(other));
    EXPECT_EQ(journal.Count("B.other"), 4u);
}

// A stop that works at once leaves the single resume from before the action. Destroy waits for the
// end of the next frame, so the routine gets one more and ends at 2; a disabled component keeps
// all 4.
INSTANTIATE_TEST_SUITE_P(
    Routine, RoutineOwner,
    ::testing::Values(
        OwnerCase{"ComponentDestroyedAtOnce", [](Scene& s, Recorder& r) { s.DestroyImmediate(&r); }, true, 1},
        OwnerCase{"ObjectDestroyedAtFrameEnd", [](Scene& s, Recorder& r) { s.Destroy(&r.object()); }, true, 2},
        OwnerCase{"ObjectDeactivated", [](Scene&, Recorder& r) { r.object().SetActive(false); }, true, 1},
        OwnerCase{"ParentDeactivated",
                  [](Scene& s, Recorder& r) {
                      SceneObject* holder = s.CreateObject("Holder");
                      r.transform().SetParent(&holder->transform());
                      holder->SetActive(false);
                  },
                  true, 1},
        // Disabling stops the frame calls, not the routines.
        OwnerCase{"ComponentDisabled", [](Scene&, Recorder& r) { r.SetEnabled(false); }, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, StartOnAnInactiveObjectIsRefused) {
    Recorder* a = Make("A");
    a->object().SetActive(false);
    LogCapture capture;
    // Calling TwoFrames only creates the coroutine, and its body waits for StartRoutine to run it.
    // A refusal therefore leaves no "begin" behind and gives 0, which is not the id of a running
    // routine.
    EXPECT_EQ(a->StartRoutine(TwoFrames(*a)), 0u);
    EXPECT_TRUE(capture.Contains("Routine not started: A is inactive or being destroyed", LogLevel::Warning));
    EXPECT_EQ(journal.Count("A.begin"), 0u);
    EXPECT_EQ(scene.routines().Count(), 0u);
}

Routine Throws(Recorder& r) {
    // Puts the throw inside a frame's resume rather than inside the StartRoutine call.
    co_await NextFrame();
    r.Note("throwing");
    throw std::runtime_error("boom");
}

TEST_F(Routines, ExceptionEndsTheRoutineWithAnErrorAndOthersRunOn) {
    Recorder* a = Make("A");
    LogCapture capture;
    const RoutineId bad = a->StartRoutine(Throws(*a));
    a->StartRoutine(Forever(*a, "steady"));
    Frames(3);
    EXPECT_TRUE(capture.Contains("Routine stopped by an exception: boom", LogLevel::Error));
    EXPECT_FALSE(scene.routines().IsRunning(bad));
    EXPECT_EQ(journal.Count("A.throwing"), 1u);
    // Three notes in three frames: the exception neither left scene.Frame nor cost the other
    // routine its turn in the frame where it was thrown.
    EXPECT_EQ(journal.Count("A.steady"), 3u);
}

Routine Spawner(Recorder& r) {
    co_await NextFrame();
    // Starts a routine while the scene is in the middle of resuming routines, so the set of
    // routines grows during that pass.
    r.StartRoutine(TwoFrames(r));
    r.Note("spawned" + At());
}

TEST_F(Routines, RoutineStartedByARoutineRunsAtOnceThenNextFrame) {
    Recorder* a = Make("A");
    a->StartRoutine(Spawner(*a));
    scene.Frame(kFrame);
    // "begin" comes before "spawned" because the new routine runs to its first wait inside the
    // call. "one" is absent because the pass under way does not resume a routine that was added
    // during it.
    EXPECT_EQ(journal.Only({"begin", "spawned@0", "one"}), (Lines{"A.begin", "A.spawned@0"}));
    scene.Frame(kFrame);
    EXPECT_EQ(journal.Count("A.one"), 1u);
}

} // namespace
} // namespace th::test
