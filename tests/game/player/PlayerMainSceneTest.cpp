#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/Assets.h"
#include "engine/input/Input.h"
#include "engine/ui/Font.h"
#include "game/player/Joystick.h"
#include "game/player/Player.h"
#include "support/CountingAllocator.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// The main scene in play: the player's frames cost no allocation once warm.
class PlayerMainScene : public test::ServicesEnvironment {
protected:
    void Load() {
        Assets::SetRoot(TH_ASSETS_DIR);
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frames(10);
        Button* play = scene().Find("MenuHome/bPlay")->GetComponent<Button>();
        play->onClick.Invoke();
        Frames(30);
        ASSERT_EQ(QLBehaviour::GAME->state(), Game::States::Playing);
    }
    // Turning all the while: a circle of about 9 units.
    void Walk(int frames) {
        for (int i = 0; i < frames; ++i) {
            heading += 0.5f / 60.0f;
            QLBehaviour::PLAYER->joystick()->onMove().Invoke({std::cos(heading), std::sin(heading)},
                                                             UiJoystick::e_Action::EXECUTING);
            Frame();
        }
    }
    float heading = 0;
};

TEST_F(PlayerMainScene, WalkingAndStoppingAllocateNothingOnceWarm) {
    Load();
    // Warm: one whole circle, so the physics has met every contact of the
    // round once (its pair lists grow to the most they hold on the way).
    Walk(760);
    // Glyphs still baking on worker threads (slow on a busy machine) are not
    // the walk's allocations.
    Font::Default()->FinishBaking();

    test::AllocationCounter allocations;
    Walk(240);
    EXPECT_EQ(allocations.count(), 0u) << "walking";
    QLBehaviour::PLAYER->joystick()->onMove().Invoke({0, 0}, UiJoystick::e_Action::ENDED);
    Frames(30);
    EXPECT_EQ(allocations.count(), 0u) << "walking, then stopping";
}

} // namespace
} // namespace th
