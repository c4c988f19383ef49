// A driven joystick allocates nothing per frame with ten fingers on the
// screen: the recogniser's step, its reports, the images it places and onMove.
// (Showing and hiding the base at a touch's start and end goes through the
// scene's activation, which is not a per-frame path.)
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene/SceneObject.h"
#include "game/player/Joystick.h"
#include "support/CountingAllocator.h"
#include "tests/game/player/ControlHandlerFixture.h"

namespace th::test {
namespace {

class JoystickAllocationTest : public ControlHandlerFixture {};

TEST_F(JoystickAllocationTest, TenFingersAllocateNothingPerFrame) {
    scene().BeginDeferAwake();
    Image* bg = Widget("Bg", nullptr, {440, 440});
    Image* point = Widget("Point", &bg->object(), {160, 160});
    auto* joystick = scene().CreateObject("Player")->AddComponent<Joystick>();
    joystick->iBg = bg;
    joystick->iPoint = point;
    scene().EndDeferAwake();
    Frame(); // started: its gesture is in the recogniser
    int moves = 0, ended = 0;
    joystick->onMove().AddListener([&](glm::vec2, UiJoystick::e_Action a) {
        ++moves;
        ended += a == UiJoystick::e_Action::ENDED;
    });

    constexpr int kFingers = 10;
    auto at = [](int f, int n) {
        const float a = static_cast<float>(n) * 0.05f + static_cast<float>(f);
        return glm::vec2{600 + 400 * std::cos(a), 1300 + 400 * std::sin(a)};
    };
    // Every finger moves each frame, the joystick's the whole time; the
    // others lift and land again in turn, which the joystick must ignore.
    auto frame = [&](int n) {
        for (int f = 0; f < kFingers; ++f) {
            if (f > 0 && n % 40 == f)
                Input::TouchUp(f);
            else if (f > 0 && n % 40 == f + 1)
                Input::TouchDown(f, at(f, n));
            else
                Input::TouchMove(f, at(f, n));
        }
        Frame();
    };
    for (int f = 0; f < kFingers; ++f)
        Input::TouchDown(f, at(f, 0));
    for (int n = 1; n <= 81; ++n)
        frame(n);

    const int movesBefore = moves, endedBefore = ended;
    std::size_t allocations = 0;
    {
        AllocationCounter counter;
        for (int n = 82; n < 82 + 240; ++n)
            frame(n);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(moves - movesBefore, 240) << "it drove every frame while it was counted";
    EXPECT_EQ(ended, endedBefore);
    EXPECT_LE(glm::distance(glm::vec2(bg->transform().position()), at(0, 82 + 239)), joystick->GetMaxDistance() + 1e-3f)
        << "the base is with the first finger";
}

} // namespace
} // namespace th::test
