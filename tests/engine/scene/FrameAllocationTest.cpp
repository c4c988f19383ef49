// A running scene allocates nothing per frame once it has warmed up.
#include <gtest/gtest.h>

#include "engine/core/Routine.h"
#include "engine/scene/Scene.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

// Counts its own frame calls without allocating, so whatever the counter sees in the measured
// frames does not come from the components.
class Ticker : public Component {
public:
    int updates = 0, fixed = 0, late = 0;

protected:
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++updates; }
    void LateUpdate() override { ++late; }
};

Routine EveryFrame(int& ticks) {
    for (;;) {
        co_await NextFrame();
        ++ticks;
    }
}
Routine Later(int& done) {
    co_await WaitSeconds(1000);
    ++done;
}
Routine Nested(int& done) {
    co_await Later(done);
}
Routine UntilFlag(const bool& flag, int& done) {
    co_await WaitUntil([&flag] { return flag; });
    ++done;
}

TEST(FrameAllocation, IdleRunningSceneAllocatesNothingPerFrame) {
    Scene scene;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < 500; ++i) {
        SceneObject* parent = scene.CreateObject("Tree");
        tickers.push_back(parent->AddComponent<Ticker>());
        tickers.push_back(scene.CreateObject("Leaf", parent)->AddComponent<Ticker>());
    }
    int ticks = 0, done = 0;
    bool flag = false;
    // Four routines in different waits: one resumed each frame, one on a long timer, one awaiting
    // another routine and one polling a condition that stays false.
    tickers[0]->StartRoutine(EveryFrame(ticks));
    tickers[1]->StartRoutine(Later(done));
    tickers[2]->StartRoutine(Nested(done));
    tickers[3]->StartRoutine(UntilFlag(flag, done));
    for (int i = 0; i < 3; ++i)
        scene.Frame(1.0f / 60);

    // The count is read before the expectations run, so allocations made by the checks themselves
    // stay out of it.
    std::size_t allocations = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 120; ++i)
            scene.Frame(1.0f / 60);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    // 3 warm-up frames and 120 measured ones make 123; fixed steps follow elapsed time, hence only
    // a lower bound.
    EXPECT_EQ(tickers.back()->updates, 123);
    EXPECT_EQ(tickers.back()->late, 123);
    EXPECT_GT(tickers.back()->fixed, 90);
    EXPECT_EQ(ticks, 123);
    EXPECT_EQ(done, 0);
    // Later, awaited inside Nested, is not counted separately.
    EXPECT_EQ(scene.routines().Count(), 4u);
}

} // namespace
} // namespace th::test
