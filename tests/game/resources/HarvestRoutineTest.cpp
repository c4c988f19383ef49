#include <string>
#include <vector>

#include "tests/game/resources/HarvestFixture.h"

namespace th::test {
namespace {

class HarvestRoutineTest : public HarvestFixture {};

// A tap on a source: the fill shows from empty, the start announces the
// category, the tool of the category is in hand; at the end the source is
// gathered toward the harvester and both tools are put away.
TEST_F(HarvestRoutineTest, EachCategoryTakesItsToolAndAHarvestEndsInAGather) {
    struct Case {
        const char* what;
        const RESGenerator* kind;
        const char* pickup;
        RES::Category category;
        bool axe, pickaxe;
    };
    BuildHarvester();
    const Case cases[] = {
        {"a tree takes the axe", tree, "Wood", RES::Category::Wood, true, false},
        {"a rock takes the pickaxe", rock, "Stone", RES::Category::Stone, false, true},
        {"a plant takes no tool", bush, "Berry", RES::Category::Plant, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        started.clear();
        RESGenerator* s = Source(*c.kind, {0, 0, 1.6f});
        Frames(2);
        ASSERT_EQ(harvest->target(), ColliderOf(s));
        Tap();
        EXPECT_TRUE(harvest->IsHarvesting());
        EXPECT_EQ(started, (std::vector<RES::Category>{c.category}));
        EXPECT_TRUE(FillShown());
        EXPECT_EQ(FillAmount(), 0.0f) << "the first step shows an empty fill";
        EXPECT_EQ(axe->activeSelf(), c.axe);
        EXPECT_EQ(pickaxe->activeSelf(), c.pickaxe);
        Seconds(0.5f);
        EXPECT_NEAR(FillAmount(), 0.5f, 0.03f);
        EXPECT_FALSE(s->gathered());
        Seconds(0.55f);
        EXPECT_TRUE(s->gathered());
        const std::vector<RES*> pickups = Live<RES>(c.pickup);
        EXPECT_EQ(pickups.size(), 3u);
        EXPECT_FALSE(harvest->IsHarvesting());
        EXPECT_EQ(harvest->target(), nullptr);
        EXPECT_FALSE(FillShown());
        EXPECT_FALSE(axe->activeSelf());
        EXPECT_FALSE(pickaxe->activeSelf());
        Seconds(2.0f); // the pickups flew into the harvester, the source is gone
    }
    EXPECT_EQ(wood->GetAmount(), 3);
    EXPECT_EQ(stone->GetAmount(), 3);
    EXPECT_EQ(berry->GetAmount(), 3);
}

// The gather comes in the first frame at which the frame durations summed
// from the tap reach the gather time; the fill is the elapsed fraction.
TEST_F(HarvestRoutineTest, TheGatherComesAtTheGatherTime) {
    BuildHarvester();
    RESGenerator* s = Source(*tree, {0, 0, 1.6f});
    s->gatherTime = 0.5f;
    Frames(2);
    Tap();
    int frames = 0;
    float last = FillAmount();
    while (!s->gathered() && frames < 100) {
        Frame();
        ++frames;
        if (!s->gathered()) {
            EXPECT_GT(FillAmount(), last) << "frame " << frames;
            last = FillAmount();
        }
        if (frames == 15) {
            EXPECT_NEAR(FillAmount(), 0.5f, 0.01f);
        }
    }
    // 30 frames of 1/60 s; summed floats may land one frame late.
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31);
}

// The target leaving the sphere cancels the harvest: the stop fires, the
// fill is hidden, nothing is gathered, and the tool stays in hand. If
// something else is in range it becomes the next target.
TEST_F(HarvestRoutineTest, WalkingAwayCancelsAndTheToolStaysInHand) {
    struct Case {
        const char* what;
        glm::vec3 walkTo;
        bool rockBecomesTarget;
    };
    const Case cases[] = {
        {"nothing left in range", {0, 0, -6}, false},
        {"only another source in range", {6, 0, -0.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyScene();
        placed.clear();
        started.clear();
        stops = 0;
        BuildHarvester();
        RESGenerator* s = Source(*tree, {0, 0, 1.6f});
        RESGenerator* other = Source(*rock, {6, 0, 1.0f});
        Frames(2);
        Tap();
        Seconds(0.3f);
        ASSERT_TRUE(harvest->IsHarvesting());
        const int stopsBefore = stops;
        MoveHarvester(c.walkTo);
        Frames(3);
        EXPECT_GT(stops, stopsBefore);
        EXPECT_FALSE(harvest->IsHarvesting());
        EXPECT_FALSE(FillShown());
        EXPECT_EQ(FillAmount(), 0.0f);
        EXPECT_TRUE(axe->activeSelf()) << "the axe stays in hand";
        EXPECT_EQ(harvest->target(), c.rockBecomesTarget ? ColliderOf(other) : nullptr);
        EXPECT_EQ(ButtonShown(), c.rockBecomesTarget);
        Seconds(1.5f);
        EXPECT_FALSE(s->gathered());
        EXPECT_TRUE(Live<RES>("Wood").empty());
        EXPECT_EQ(started.size(), 1u);
    }
}

// A source destroyed under a running harvest ends it quietly: nothing is
// gathered, and the next step resets the harvester.
TEST_F(HarvestRoutineTest, ATargetDestroyedMidHarvestEndsItQuietly) {
    BuildHarvester();
    RESGenerator* s = Source(*tree, {0, 0, 1.6f});
    Frames(2);
    Tap();
    Seconds(0.3f);
    scene().DestroyImmediate(&s->object());
    EXPECT_EQ(harvest->DirResouce(), glm::vec3(0.0f)) << "no target, no direction";
    Frames(3);
    EXPECT_FALSE(harvest->IsHarvesting());
    EXPECT_FALSE(FillShown());
    Seconds(1.0f);
    EXPECT_TRUE(Live<RES>("Wood").empty());
}

// A second tap while a harvest runs (two clicks in the frame that starts it)
// neither restarts it nor runs a second one beside it.
TEST_F(HarvestRoutineTest, ATapDuringAHarvestChangesNothing) {
    BuildHarvester();
    RESGenerator* s = Source(*tree, {0, 0, 1.6f});
    Frames(2);
    Tap();
    Tap();
    Seconds(0.5f);
    Tap();
    EXPECT_NEAR(FillAmount(), 0.5f, 0.03f) << "not restarted";
    EXPECT_EQ(started.size(), 1u);
    Seconds(0.55f);
    EXPECT_TRUE(s->gathered());
    EXPECT_FALSE(harvest->IsHarvesting());
    EXPECT_FALSE(FillShown()) << "no second routine keeps the fill up";
    Frames(5);
    EXPECT_FALSE(FillShown());
}

} // namespace
} // namespace th::test
