#include <string>
#include <vector>

#include "tests/game/resources/HarvestFixture.h"

namespace th::test {
namespace {

class HarvestDetectionTest : public HarvestFixture {};

// With nothing in the sphere, every physics step resets the harvester: the
// stop fires at the step's rate and the fill is hidden and emptied.
TEST_F(HarvestDetectionTest, NothingInRangeResetsAtEveryStep) {
    BuildHarvester();
    Source(*tree, {0, 0, -3}); // behind the harvester
    Source(*rock, {0, 0, 4});  // ahead, beyond the sphere
    fill->Display();
    fill->UpdateFilledImage(0.5f);
    Frames(30);
    EXPECT_GT(steps->steps, 20);
    EXPECT_EQ(stops, steps->steps);
    EXPECT_EQ(harvest->target(), nullptr);
    EXPECT_FALSE(FillShown());
    EXPECT_EQ(FillAmount(), 0.0f);
    // A tap with nothing to act on does nothing.
    Tap();
    EXPECT_FALSE(harvest->IsHarvesting());
    EXPECT_TRUE(started.empty());
}

// The target is the collider whose node is nearest to the harvester's own
// position; on equal distances the one the query lists first (created
// first) stays.
TEST_F(HarvestDetectionTest, TheNearestToTheHarvesterIsTheTarget) {
    struct Case {
        const char* what;
        std::vector<glm::vec3> sources; // in creation order
        int target;
    };
    const Case cases[] = {
        {"alone in the sphere", {{0, 0, 1.5f}}, 0},
        {"nearer the harvester beats nearer the sphere's centre", {{0, 0, 2.0f}, {1.1f, 0, 0.2f}}, 1},
        {"nearer the harvester beats nearer the sphere's centre, listed first", {{1.1f, 0, 0.2f}, {0, 0, 2.0f}}, 0},
        {"on a tie the first listed stays", {{-1, 0, 1}, {1, 0, 1}}, 0},
        {"on a tie the first listed stays, the other way round", {{1, 0, 1}, {-1, 0, 1}}, 0},
        {"a nearer one outside the sphere does not count", {{0, 0, -1.2f}, {0.5f, 0, 2.2f}}, 1},
    };
    BuildHarvester();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (RESGenerator* s : placed)
            scene().DestroyImmediate(&s->object());
        placed.clear();
        for (const glm::vec3& at : c.sources)
            Source(*tree, at);
        Frames(3);
        EXPECT_EQ(harvest->target(), ColliderOf(placed[c.target]));
        EXPECT_FALSE(harvest->IsHarvesting()) << "nothing starts by itself";
    }
}

// While idle the target follows the nearest at every step; while a harvest
// runs it holds as long as it stays in the sphere, nearer ones or not.
TEST_F(HarvestDetectionTest, TheTargetHoldsDuringAHarvest) {
    BuildHarvester();
    RESGenerator* far = Source(*tree, {0, 0, 2.0f});
    Frames(3);
    ASSERT_EQ(harvest->target(), ColliderOf(far));
    RESGenerator* near = Source(*rock, {0.6f, 0, 0.9f});
    Frames(3);
    EXPECT_EQ(harvest->target(), ColliderOf(near)) << "idle: the nearer one takes over";

    MoveHarvester({-0.5f, 0, 1.5f}); // the tree now the nearer
    Frames(3);
    ASSERT_EQ(harvest->target(), ColliderOf(far));
    Tap();
    ASSERT_TRUE(harvest->IsHarvesting());
    MoveHarvester({0.6f, 0, 0.3f}); // the rock is nearer now; the tree is still in the sphere
    Frames(10);
    EXPECT_TRUE(harvest->IsHarvesting());
    EXPECT_EQ(harvest->target(), ColliderOf(far));
    EXPECT_EQ(started, (std::vector<RES::Category>{RES::Category::Wood}));
}

// After every frame the interaction button shows exactly while there is a
// target, no harvest runs and the player is in Base mode, whatever set it.
TEST_F(HarvestDetectionTest, TheButtonShowsForATargetInBaseModeWhenIdle) {
    BuildHarvester();
    Frames(2);
    EXPECT_FALSE(ButtonShown()) << "no target";
    button->object().SetActive(true); // shown elsewhere
    Frame();
    EXPECT_FALSE(ButtonShown()) << "overridden the next frame";

    Source(*tree, {0, 0, 1.6f});
    Frames(2);
    EXPECT_TRUE(ButtonShown()) << "a target in Base mode";
    player->mode = Player::Mode::Build;
    Frame();
    EXPECT_FALSE(ButtonShown()) << "Build mode";
    player->mode = Player::Mode::Base;
    Frame();
    EXPECT_TRUE(ButtonShown());

    Tap();
    Frame();
    EXPECT_FALSE(ButtonShown()) << "while harvesting";
    Seconds(1.1f); // gathered
    EXPECT_TRUE(placed[0]->gathered());
    Frames(2);
    EXPECT_FALSE(ButtonShown()) << "the gathered tree is no target";
}

} // namespace
} // namespace th::test
