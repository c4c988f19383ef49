#include <gtest/gtest.h>

#include <string>

#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Font.h"
#include "game/player/Joystick.h"
#include "game/player/Player.h"
#include "game/resources/Harvest.h"
#include "game/resources/RESGenerator.h"
#include "game/services/QLManager.h"
#include "support/CountingAllocator.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// The shipped main scene in play, the character harvesting through its
// interaction button: the frames that create and destroy nothing allocate
// nothing once warm, whether it walks, fills or watches its pickups fly in.
class HarvestMainScene : public test::ServicesEnvironment {
protected:
    void Load() {
        Assets::SetRoot(TH_ASSETS_DIR);
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frames(10);
        scene().Find("MenuHome/bPlay")->GetComponent<Button>()->onClick.Invoke();
        Frames(30);
        ASSERT_EQ(QLBehaviour::GAME->state(), Game::States::Playing);
        harvest = QLBehaviour::PLAYER->character->object().GetComponent<Harvest>();
        ASSERT_NE(harvest, nullptr);
    }
    Button* Interaction() const { return QLBehaviour::GAME->menuGame->bInteraction.Get(); }
    RESGenerator* Source(const char* name) {
        SceneObject* o = scene().Find(std::string("ResourceSpawner/") + name);
        return o ? o->GetComponent<RESGenerator>() : nullptr;
    }

    // What one frame allocated, and whether it made, destroyed or moved an
    // object in the tree.
    struct Counted {
        std::size_t allocations = 0;
        bool structural = false;
    };
    Counted CountedFrame() {
        const std::uint64_t before = scene().structureVersion();
        test::AllocationCounter allocations;
        Frame();
        return {allocations.count(), scene().structureVersion() != before};
    }
    // Frames until `done` (at most `limit`); the allocations of the frames
    // that changed nothing in the tree, and how many frames those were.
    template <class Step, class Done> std::pair<std::size_t, int> Run(int limit, Step step, Done done) {
        std::size_t allocations = 0;
        int quiet = 0;
        for (int i = 0; i < limit && !done(); ++i) {
            step();
            const Counted c = CountedFrame();
            if (c.structural) continue;
            allocations += c.allocations;
            ++quiet;
        }
        return {allocations, quiet};
    }
    // Walks toward the source until it is the harvester's target.
    std::pair<std::size_t, int> WalkTo(RESGenerator* source) {
        Collider* trunk = source->object().GetComponent<Collider>();
        auto r = Run(
            900,
            [&] {
                const glm::vec3 d = source->transform().position() - harvest->transform().position();
                QLBehaviour::PLAYER->joystick()->onMove().Invoke(glm::normalize(glm::vec2(d.x, d.z)),
                                                                 UiJoystick::e_Action::EXECUTING);
            },
            [&] { return harvest->target() == trunk; });
        QLBehaviour::PLAYER->joystick()->onMove().Invoke({0, 0}, UiJoystick::e_Action::ENDED);
        Frames(10);
        return r;
    }
    Harvest* harvest = nullptr;
};

TEST_F(HarvestMainScene, WalkingFillingAndPickupsInFlightAllocateNothing) {
    Load();
    // Warm: a first tree harvested all the way, its pickups in and its
    // replacement grown, so every buffer on the way has grown once.
    RESGenerator* first = Source("Tree7");
    ASSERT_NE(first, nullptr);
    WalkTo(first);
    ASSERT_EQ(harvest->target(), first->object().GetComponent<Collider>());
    Interaction()->onClick.Invoke();
    ASSERT_TRUE(harvest->IsHarvesting());
    Seconds(5.0f);
    ASSERT_FALSE(harvest->IsHarvesting());
    Font::Default()->FinishBaking();

    RESGenerator* second = Source("Tree9");
    ASSERT_NE(second, nullptr);
    const Ref<RESGenerator> secondRef(second);
    const auto walk = WalkTo(second);
    ASSERT_EQ(harvest->target(), second->object().GetComponent<Collider>()) << "reached the second tree";
    EXPECT_GT(walk.second, 30);
    EXPECT_EQ(walk.first, 0u) << "walking, over " << walk.second << " frames";

    ASSERT_TRUE(Interaction()->object().activeSelf());
    Interaction()->onClick.Invoke(); // the routine starts here: not counted
    ASSERT_TRUE(harvest->IsHarvesting());
    const auto fill = Run(
        200, [] {}, [&] { return !harvest->IsHarvesting(); });
    ASSERT_TRUE(second->gathered());
    EXPECT_GT(fill.second, 60);
    EXPECT_EQ(fill.first, 0u) << "the harvest fill, over " << fill.second << " frames";

    // The gather frame made the pickups and the gain text; from here they fly.
    Font::Default()->FinishBaking();
    const auto flight = Run(
        90, [] {}, [] { return false; });
    EXPECT_GT(flight.second, 40);
    EXPECT_EQ(flight.first, 0u) << "pickups in flight, over " << flight.second << " frames";
}

} // namespace
} // namespace th
