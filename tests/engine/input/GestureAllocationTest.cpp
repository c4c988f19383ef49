// The recogniser's frame step allocates nothing, with ten fingers down and
// moving, gestures beginning and ending, and the wheel turning.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/input/Gesture.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

TEST(GestureAllocation, TenFingersAllocateNothingPerFrame) {
    Screen::SetSize(1248, 2688);
    Input::Reset();
    GestureRecognizer& rec = GestureRecognizer::Shared();
    rec.Reset();
    PanGesture drive, drag;
    ScaleGesture pinch;
    drive.movementThreshold = drag.movementThreshold = pinch.movementThreshold = 0;
    drag.allowSimultaneous = pinch.allowSimultaneous = true;
    int reports = 0;
    for (Gesture* g : {static_cast<Gesture*>(&drive), static_cast<Gesture*>(&drag), static_cast<Gesture*>(&pinch)}) {
        g->onStateChange.AddListener([&reports](Gesture&) { ++reports; });
        rec.Add(*g);
    }

    constexpr int kFingers = 10;
    auto at = [](int f, int frame) {
        const float a = static_cast<float>(frame) * 0.05f + static_cast<float>(f);
        return glm::vec2{600 + 300 * std::cos(a) + 20.0f * static_cast<float>(f), 1300 + 300 * std::sin(a)};
    };
    // One frame: every finger moves; every 30 frames the first two lift and
    // come down again (the gestures end and begin); the wheel turns now and then.
    auto frame = [&](int n) {
        const bool lift = n % 30 == 0, land = n % 30 == 1;
        for (int f = 0; f < kFingers; ++f) {
            if (f < 2 && lift)
                Input::TouchUp(f);
            else if (f < 2 && land)
                Input::TouchDown(f, at(f, n));
            else
                Input::TouchMove(f, at(f, n));
        }
        if (n % 7 == 0) Input::Scroll({600, 1300}, n % 14 == 0 ? 1.0f : -1.0f);
        Input::BeginFrame();
        rec.Step();
    };
    for (int f = 0; f < kFingers; ++f)
        Input::TouchDown(f, at(f, 0));
    for (int n = 1; n <= 61; ++n)
        frame(n);

    const int before = reports;
    std::size_t allocations = 0;
    {
        AllocationCounter counter;
        for (int n = 62; n < 62 + 240; ++n)
            frame(n);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(Input::touchCount(), kFingers);
    EXPECT_GT(reports - before, 3 * 200) << "the step did report while it was counted";
    rec.Reset();
    Input::Reset();
}

} // namespace
} // namespace th::test
