// Quitting asked more than once (a quit button and a service both asking, a
// quit handler asking again), from outside a frame or inside one: every
// handler and system hears it once, and nothing is left running afterwards,
// not even a routine the scene runs for something that is not a component.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RecorderFixture.h"
#include "engine/core/Routine.h"

namespace th::test {
namespace {

class QuitCounter : public SceneSystem {
public:
    int begun = 0, ended = 0;
    void BeginDispatch(LifecycleDispatch d) override { begun += d == LifecycleDispatch::Quit ? 1 : 0; }
    void EndDispatch(LifecycleDispatch d) override { ended += d == LifecycleDispatch::Quit ? 1 : 0; }
};

Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame();
    }
}

using QuitSequence = SceneFixture;

TEST_F(QuitSequence, AskedTwiceQuitsOnceAndLeavesNothingRunning) {
    struct Case {
        const char* name;
        // Wires the second ask; `quit` asks the scene to quit.
        std::function<void(Recorder& first, Recorder& second, std::function<void()> quit)> wire;
        bool fromOutside; // the test asks twice itself, between frames
    };
    const Case cases[] = {
        {"twice between frames", [](Recorder&, Recorder&, std::function<void()>) {}, true},
        {"twice from one update",
         [](Recorder& first, Recorder&, std::function<void()> quit) {
             first.onUpdate = [quit](Recorder&) {
                 quit();
                 quit();
             };
         },
         false},
        {"again from a quit handler",
         [](Recorder& first, Recorder& second, std::function<void()> quit) {
             first.onUpdate = [quit](Recorder&) { quit(); };
             second.onQuit = [quit](Recorder&) { quit(); };
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        int ticks = 0;
        {
            Scene s;
            auto* counter = s.AddSystem(std::make_unique<QuitCounter>());
            auto* first = s.CreateObject("First")->AddComponent<Recorder>(j);
            auto* second = s.CreateObject("Second")->AddComponent<Recorder>(j);
            // A routine of the scene's own (a system's), not of any component.
            s.routines().Start(counter, Forever(ticks));
            s.Frame(kFrame);
            ASSERT_EQ(s.routines().Count(), 1u);
            c.wire(*first, *second, [&s] { s.Quit(); });
            if (c.fromOutside) {
                s.Quit();
                s.Quit();
            } else {
                s.Frame(kFrame);
            }
            EXPECT_TRUE(s.isQuitting());
            EXPECT_EQ(j.Only({"Quit"}), (Lines{"First.Quit", "Second.Quit"}));
            EXPECT_EQ(counter->begun, 1);
            EXPECT_EQ(counter->ended, 1);
            EXPECT_EQ(s.ObjectCount(), 0u);
            EXPECT_EQ(s.routines().Count(), 0u) << "a routine outlived the quit";
            const int before = ticks;
            s.Frame(kFrame);
            EXPECT_EQ(ticks, before);
        }
    }
}

} // namespace
} // namespace th::test
