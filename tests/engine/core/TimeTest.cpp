// Game and real clocks, the time scale, and the fixed steps of the frame loop.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {

// Sees the clocks from inside the frame calls.
class ClockProbe : public Component {
public:
    int fixedSteps = 0;
    float fixedDelta = -1;
    bool fixedFlagInFixed = false, fixedFlagInUpdate = true;
    float updateDelta = -1;

protected:
    void FixedUpdate() override {
        ++fixedSteps;
        fixedDelta = Time::deltaTime();
        fixedFlagInFixed = Time::inFixedStep();
    }
    void Update() override {
        updateDelta = Time::deltaTime();
        fixedFlagInUpdate = Time::inFixedStep();
    }
};

class Clocks : public ::testing::Test {
protected:
    void SetUp() override { probe = scene.CreateObject("Probe")->AddComponent<ClockProbe>(); }
    Scene scene;
    ClockProbe* probe = nullptr;
};

TEST_F(Clocks, GameTimeIsScaledAndRealTimeIsNot) {
    EXPECT_EQ(Time::frameCount(), 0u);
    scene.Frame(0.25f);
    Time::SetTimeScale(0.5f);
    scene.Frame(0.25f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.125f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(probe->updateDelta, 0.125f);
    Time::SetTimeScale(0);
    scene.Frame(0.25f);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    Time::SetTimeScale(-3); // no running backwards
    EXPECT_EQ(Time::timeScale(), 0.0f);
    scene.Frame(0.25f);
    Time::SetTimeScale(2);
    scene.Frame(0.25f);

    EXPECT_FLOAT_EQ(Time::time(), 0.25f + 0.125f + 0 + 0 + 0.5f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 5 * 0.25f);
    EXPECT_EQ(Time::frameCount(), 5u);
}

TEST_F(Clocks, HitchIsCappedInGameTimeOnly) {
    scene.Frame(2.0f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::kMaximumDeltaTime);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 2.0f);
    EXPECT_FLOAT_EQ(Time::time(), Time::kMaximumDeltaTime);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 2.0f);
    scene.Frame(-1.0f); // a clock going backwards is no time at all
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 2.0f);
}

TEST_F(Clocks, FixedStepSeesTheFixedDeltaAndItsFlag) {
    Time::SetTimeScale(0.5f);
    scene.Frame(0.1f);
    EXPECT_GT(probe->fixedSteps, 0);
    EXPECT_FLOAT_EQ(probe->fixedDelta, Time::kFixedDeltaTime);
    EXPECT_TRUE(probe->fixedFlagInFixed);
    EXPECT_FALSE(probe->fixedFlagInUpdate);
    EXPECT_FLOAT_EQ(probe->updateDelta, 0.05f);
    EXPECT_FALSE(Time::inFixedStep());
}

struct StepCase {
    const char* name;
    float frameDelta;
    int frames;
    float scale;
    int maxSteps;
    int expectedSteps;
};
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class FixedSteps : public Clocks, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedSteps, StepCountFollowsGameTime) {
    const StepCase& c = GetParam();
    Time::SetTimeScale(c.scale);
    if (c.maxSteps) Time::SetMaxFixedStepsPerFrame(c.maxSteps);
    for (int i = 0; i < c.frames; ++i)
        scene.Frame(c.frameDelta);
    EXPECT_EQ(probe->fixedSteps, c.expectedSteps);
}

INSTANTIATE_TEST_SUITE_P(
    Time, FixedSteps,
    ::testing::Values(StepCase{"OnePerFrame", 0.02f, 10, 1, 0, 10}, StepCase{"EveryOtherFrame", 0.01f, 10, 1, 0, 5},
                      StepCase{"SixtyFramesASecond", 1.0f / 60, 60, 1, 0, 50},
                      StepCase{"SeveralPerFrame", 0.05f, 4, 1, 0, 10}, StepCase{"HalfSpeed", 0.04f, 10, 0.5f, 0, 10},
                      StepCase{"DoubleSpeed", 0.02f, 10, 2, 0, 20}, StepCase{"Paused", 0.04f, 10, 0, 0, 0},
                      // 0.3 s a frame would need 15 steps; the cap drops the rest.
                      StepCase{"Capped", 0.3f, 3, 1, 4, 12},
                      // A 1 s hitch is a third of a second of game time: 16 steps.
                      StepCase{"HitchUncapped", 1.0f, 1, 1, 100, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clocks, TimeDroppedByTheCapIsNotOwedLater) {
    Time::SetMaxFixedStepsPerFrame(2);
    EXPECT_EQ(Time::maxFixedStepsPerFrame(), 2);
    scene.Frame(0.3f);
    EXPECT_EQ(probe->fixedSteps, 2);
    for (int i = 0; i < 5; ++i)
        scene.Frame(0.02f);
    EXPECT_EQ(probe->fixedSteps, 7);
    Time::SetMaxFixedStepsPerFrame(0); // at least one step is always allowed
    EXPECT_EQ(Time::maxFixedStepsPerFrame(), 1);
}

// Past the cap only whole steps are dropped: the part of a step already
// begun still comes due.
TEST_F(Clocks, TheCapKeepsThePartOfAStepAlreadyBegun) {
    Time::SetMaxFixedStepsPerFrame(2);
    scene.Frame(0.07f); // 3.5 steps due, 2 run, 0.5 kept
    EXPECT_EQ(probe->fixedSteps, 2);
    scene.Frame(0.01f);
    EXPECT_EQ(probe->fixedSteps, 3);
    scene.Frame(0.01f);
    EXPECT_EQ(probe->fixedSteps, 3);
    Time::SetMaxFixedStepsPerFrame(Time::kDefaultMaxFixedSteps);
}

TEST(TimeReset, FirstSceneStartsTheClocksAfresh) {
    {
        Scene old;
        Time::SetTimeScale(0.25f);
        old.Frame(1);
    }
    Scene fresh;
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Time::time(), 0.0f);
    EXPECT_EQ(Time::unscaledTime(), 0.0f);
    EXPECT_EQ(Time::frameCount(), 0u);
}

} // namespace
} // namespace th
