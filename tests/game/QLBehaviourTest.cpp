/*
 * Exercises the base class shared by the game's behaviours: the static registry slots, the
 * destruction hook, delayed callbacks, screen scaling and keyboard prompts, and then the singleton
 * template. Small behaviours declared here stand for real ones, and a test steps frames by hand to
 * see when something happens. Registry slots, time scale, screen size and keyboard platform are
 * static state, so the order in which a test sets and restores them matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "game/core/Singleton.h"
#include "tests/game/GameFixture.h"

namespace th {

// Forwards to `IsInit` for the tests. It sits outside the unnamed namespace, so it is one ordinary
// type of `th` that other code can name.
struct QLBehaviourTestAccess {
    static bool IsInit() { return QLBehaviour::IsInit(); }
};

namespace {

// Adds nothing to the base class, so whatever happens when one is created comes from the base
// alone.
class Probe : public QLBehaviour {};

// Counts its destruction hook into a counter that outlives it.
class Witness : public QLBehaviour {
public:
    // Borrowed, not owned; left null, the hook counts nothing.
    int* calls = nullptr;

protected:
    void OnDestroyNotQuitting() override {
        if (calls) ++*calls;
    }
};

// The template takes the class itself as its argument, so this type has an instance slot of its
// own, apart from other singletons.
class Manager : public Singleton<Manager> {};

using test::ServicesEnvironment;

class QLBehaviourTest : public ServicesEnvironment {};

TEST_F(QLBehaviourTest, QlManagerSlotIsFilledByTheFirstBehaviourCreatedAfterTheServices) {
    // A behaviour created before the services manager finds nothing.
    scene().CreateObject("early")->AddComponent<Probe>();
    EXPECT_FALSE(QLBehaviour::QLMANAGER);

    QLManager* m = AddServices();
    // The services' own behaviours (their stored data) fill it already.
    EXPECT_EQ(QLBehaviour::QLMANAGER.Get(), m);

    // Destroying the manager empties the slot for the readers...
    scene().DestroyImmediate(&m->object());
    EXPECT_FALSE(QLBehaviour::QLMANAGER);
    // ...and a behaviour created then finds no manager to copy.
    scene().CreateObject("late")->AddComponent<Probe>();
    EXPECT_FALSE(QLBehaviour::QLMANAGER);
    QLManager* again = AddServices();
    scene().CreateObject("later")->AddComponent<Probe>();
    EXPECT_EQ(QLBehaviour::QLMANAGER.Get(), again);
}

TEST_F(QLBehaviourTest, ServicesRegisterThemselvesAndADestroyedOneReadsAsEmpty) {
    auto* first = scene().CreateObject("Game")->AddComponent<Game>();
    auto* data = scene().CreateObject("Data")->AddComponent<DataManager>();
    EXPECT_EQ(QLBehaviour::GAME.Get(), first);
    EXPECT_EQ(first->game().Get(), first);
    EXPECT_EQ(first->dataManager().Get(), data);

    // A later registration of the same kind overwrites the slot.
    auto* second = scene().CreateObject("Game 2")->AddComponent<Game>();
    EXPECT_EQ(QLBehaviour::GAME.Get(), second);

    scene().DestroyImmediate(&second->object());
    // The slot does not fall back to `first`, which is still alive: the second registration
    // replaced it, and destroying the second leaves the slot empty.
    EXPECT_FALSE(QLBehaviour::GAME);
    EXPECT_EQ(QLBehaviour::GAME.Get(), nullptr);
    // The player, camera and map loader have not registered: not ready.
    EXPECT_FALSE(QLBehaviourTestAccess::IsInit());
}

TEST_F(QLBehaviourTest, DestructionDuringPlayCallsTheHookButShutdownDoesNot) {
    int duringPlay = 0, atShutdown = 0, inactiveAtShutdown = 0;
    auto* played = scene().CreateObject("played")->AddComponent<Witness>();
    played->calls = &duringPlay;
    scene().CreateObject("kept")->AddComponent<Witness>()->calls = &atShutdown;
    // An object inactive at shutdown never hears the quit.
    SceneObject* hidden = scene().CreateObject("hidden");
    hidden->AddComponent<Witness>()->calls = &inactiveAtShutdown;
    hidden->SetActive(false);
    Frame();

    // The frame after the request lets the destruction be carried out before the hook is counted.
    scene().Destroy(played);
    Frame();
    EXPECT_EQ(duringPlay, 1);

    scene().Quit();
    EXPECT_EQ(atShutdown, 0);
    EXPECT_EQ(inactiveAtShutdown, 0);
}

TEST_F(QLBehaviourTest, InvokeCallbackRunsOnceAfterItsWaitNeverInsideTheCall) {
    struct Case {
        const char* what;
        float delay;
        bool unscaled;
        float timeScale;
        int framesUntilRun; // -1: still waiting after 120 frames
    };
    // A frame lasts a sixtieth of a second, so 0.5 s takes 0.5 * 60 = 30 frames and 0.1 s takes 6.
    // With a time scale of 0 only the unscaled wait gets anywhere.
    const std::vector<Case> cases = {
        {"zero delay runs on the next frame", 0, false, 1, 1},
        {"half a second of game time", 0.5f, false, 1, 30},
        {"game time stopped waits", 0.1f, false, 0, -1},
        {"real time runs regardless", 0.1f, true, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Time::SetTimeScale(c.timeScale);
        auto* p = scene().CreateObject(c.what)->AddComponent<Probe>();
        Frame();
        int runs = 0;
        p->InvokeCallback(
            c.delay, [&] { ++runs; }, c.unscaled);
        // Holds for the zero delay too: the action must not run before the call has returned.
        EXPECT_EQ(runs, 0);
        int frames = 0;
        // Stops at the first run or after 120 frames, which is two seconds and well past the
        // longest wait in the table.
        while (runs == 0 && frames < 120) {
            Frame();
            ++frames;
        }
        if (c.framesUntilRun < 0) {
            EXPECT_EQ(runs, 0);
        } else {
            EXPECT_EQ(runs, 1);
            // One frame of slack absorbs rounding when frame times are added up.
            EXPECT_NEAR(frames, c.framesUntilRun, 1);
        }
        // Another half second shows up a callback that repeats.
        Frames(30);
        EXPECT_LE(runs, 1);
        // The time scale is static, so the 0 of one case would carry over into the next.
        Time::SetTimeScale(1);
        scene().DestroyImmediate(&p->object());
    }
}

TEST_F(QLBehaviourTest, InvokeCallbackWithoutAnActionIsReported) {
    auto* p = scene().CreateObject("p")->AddComponent<Probe>();
    LogCapture log;
    // An id of 0 stands for nothing scheduled. The two frames at the end would bring out any
    // attempt to call the missing action.
    EXPECT_EQ(p->InvokeCallback(0, nullptr), 0u);
    EXPECT_TRUE(log.Contains("InvokeCallback: no action", LogLevel::Error));
    Frames(2);
}

TEST_F(QLBehaviourTest, ScreenScaleFactors) {
    struct Case {
        int w, h;
        float sw, sh;
    };
    // The factors are relative to a screen of 1248 by 2688: a width of 624 gives 624 / 1248 = 0.5
    // and a height of 5376 gives 5376 / 2688 = 2. Each axis is scaled on its own.
    for (const Case& c : std::vector<Case>{{1248, 2688, 1, 1}, {1248, 1344, 1, 0.5f}, {624, 5376, 0.5f, 2}}) {
        th::Screen::SetSize(c.w, c.h);
        EXPECT_FLOAT_EQ(QLBehaviour::ScreenScaleW(), c.sw) << c.w;
        EXPECT_FLOAT_EQ(QLBehaviour::ScreenScaleH(), c.sh) << c.h;
    }
}

TEST_F(QLBehaviourTest, KeyboardActionGetsTheTextOnlyWhenConfirmed) {
    ScriptedKeyboard keyboard;
    // The platform is held as a plain pointer to a local object, so it has to be reset to null
    // before this test returns.
    OnScreenKeyboard::SetPlatform(&keyboard);
    auto* p = scene().CreateObject("p")->AddComponent<Probe>();
    std::vector<std::string> got;
    auto record = [&](const std::string& s) { got.push_back(s); };

    keyboard.Queue({"Ada", OnScreenKeyboard::Status::Done, 3});
    p->OpenKeyboard(record, "", KeyboardType::Default, true, false, false, false, "Your name", 0);
    // The text is not handed over inside the call; it arrives in one of the frames that follow.
    EXPECT_TRUE(got.empty());
    Frames(6);
    EXPECT_EQ(got, std::vector<std::string>{"Ada"});

    keyboard.Queue({"typed but cancelled", OnScreenKeyboard::Status::Canceled, 1});
    p->OpenKeyboard(record);
    keyboard.Queue({"focus lost", OnScreenKeyboard::Status::LostFocus, 1});
    Frames(4);
    p->OpenKeyboard(record);
    Frames(4);
    // Still only "Ada": neither the cancelled prompt nor the one that lost focus reached the
    // action.
    EXPECT_EQ(got.size(), 1u);

    // A second prompt replaces the first: only the second one answers.
    p->OpenKeyboard([&](const std::string& s) { got.push_back("first:" + s); });
    p->OpenKeyboard([&](const std::string& s) { got.push_back("second:" + s); }, "", KeyboardType::Default, true, false,
                    false, false, "", 4);
    // No script is queued for this prompt, so the test types and submits by hand. The limit of 4
    // passed above cuts "Grace" to "Grac", while the 0 of the first prompt left "Ada" whole.
    keyboard.SetText("Grace");
    keyboard.Submit();
    Frames(2);
    EXPECT_EQ(got.back(), "second:Grac");
    EXPECT_EQ(got.size(), 2u);
    OnScreenKeyboard::SetPlatform(nullptr);
}

TEST_F(QLBehaviourTest, SingletonKeepsTheFirstInstance) {
    SceneObject* a = scene().CreateObject("a");
    auto* first = a->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), first);

    SceneObject* b = scene().CreateObject("b");
    b->AddComponent<Probe>();
    b->AddComponent<Manager>();
    // The duplicate is looked for after a frame, which gives its removal time to take effect.
    Frame();
    // The duplicate lost its component, not its object.
    EXPECT_EQ(b->GetComponent<Manager>(), nullptr);
    EXPECT_NE(b->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(Manager::Instance(), first);

    // Only the instance pointer is forgotten. `first` stays alive in the scene, which is what lets
    // the test destroy a component that is no longer the instance.
    Manager::ResetInstance();
    EXPECT_EQ(Manager::Instance(), nullptr);
    auto* second = scene().CreateObject("c")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), second);
    // Destroying a component that is not the instance keeps it.
    scene().DestroyImmediate(first);
    EXPECT_EQ(Manager::Instance(), second);
    scene().DestroyImmediate(second);
    EXPECT_EQ(Manager::Instance(), nullptr);
}

} // namespace
} // namespace th
