/*
 * Walks the main scene's character out to sea in 24 directions and checks that it halts on the
 * beach each time. One scene serves all headings: the body is put back on the grass, the joystick
 * event is raised directly instead of through touches, and the resting place is compared with the
 * island's own height field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/render/HeightFieldIsland.h"
#include "game/player/Joystick.h"
#include "game/player/Player.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// The main scene's character walks the beach but never into the sea.
class CharacterShore : public test::ServicesEnvironment {};

TEST_F(CharacterShore, WalkingOutToSeaStopsOnTheSandAllAroundTheIsland) {
    Assets::SetRoot(TH_ASSETS_DIR);
    ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
    Frame();
    const HeightFieldIsland* island = scene().Find("Island")->GetComponent<HeightFieldIsland>();
    Player* player = QLBehaviour::PLAYER.Get();
    ASSERT_NE(island, nullptr);
    ASSERT_NE(player, nullptr);
    Transform& body = player->character->transform();
    for (int i = 0; i < 24; ++i) {
        // Steps of 15 degrees: i = 6 gives a quarter turn, so out is (0, 1), straight along world
        // z.
        const float a = i * 2 * Math::kPi / 24;
        const glm::vec2 out{std::cos(a), std::sin(a)};
        // On the grass, a few units in from the water line.
        const glm::vec2 start = out * (island->CoastRadius(a) - island->beachWidth - 1.0f);
        body.SetPosition({start.x, island->landHeight + 0.05f, start.y});
        Frames(10);
        // One event is enough for the whole walk; the direction holds until ENDED, which must come
        // before the next heading.
        player->joystick()->onMove().Invoke(out, UiJoystick::e_Action::EXECUTING);
        Seconds(3); // 13 units, far past the water line
        player->joystick()->onMove().Invoke(out, UiJoystick::e_Action::ENDED);
        Frames(2);
        const glm::vec3 p = body.position();
        const glm::vec2 at{p.x, p.z};
        SCOPED_TRACE(testing::Message() << "heading " << i * 15 << " degrees, stopped at " << at.x << "," << at.y);
        // Without this, a character that never moved would pass the two height checks below.
        EXPECT_GT(glm::length(at - start), 2.0f) << "it walked well onto the beach";
        EXPECT_GT(island->HeightAt(at), island->waterLevel + 0.05f) << "it is out of the water";
        EXPECT_GT(p.y, island->waterLevel) << "and on the sand, not sunk";
    }
}

} // namespace
} // namespace th
