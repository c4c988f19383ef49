#include <vector>

#include "tests/game/resources/HarvestFixture.h"

namespace th::test {
namespace {

class HarvestSiteTest : public HarvestFixture {
protected:
    struct Updates {
        int count = 0;
        void OnUpdate(int, int) { ++count; }
    };
};

// Next to a construction site each tap hands it, once, what the stock can
// give: no fill, no harvest start, the harvester idle again at once and the
// button back at the next step; the tap that pays the last units builds it.
TEST_F(HarvestSiteTest, EachTapDeliversOnceAndTheLastOneBuilds) {
    BuildHarvester();
    ConstructionSite* site = PlaceSite(*hutType, {0, 0, 1.8f}); // 10 Wood, 5 Stone
    RESManager::Add("Wood", 4);
    RESManager::Add("Stone", 8);
    Updates woodUpdates;
    wood->onUpdate().AddListener(&woodUpdates, &Updates::OnUpdate);
    Frames(2);
    ASSERT_EQ(harvest->target(), ColliderOf(site));
    ASSERT_TRUE(ButtonShown());

    const int stopsBefore = stops;
    Tap();
    EXPECT_EQ(woodUpdates.count, 1) << "one delivery per tap";
    EXPECT_EQ(wood->GetAmount(), 0);
    EXPECT_EQ(stone->GetAmount(), 3);
    EXPECT_EQ(site->amounts(), (std::vector<std::int32_t>{6, 0}));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(stops, stopsBefore + 1);
    EXPECT_FALSE(harvest->IsHarvesting());
    EXPECT_EQ(HarvestTestAccess::routine(*harvest), 0u);
    EXPECT_FALSE(FillShown());
    Frames(2);
    EXPECT_EQ(harvest->target(), ColliderOf(site)) << "chosen again";
    EXPECT_TRUE(ButtonShown());
    EXPECT_EQ(woodUpdates.count, 1) << "nothing more without a tap";

    RESManager::Add("Wood", 6);
    woodUpdates.count = 0;
    Tap();
    EXPECT_EQ(woodUpdates.count, 1) << "one delivery";
    EXPECT_EQ(wood->GetAmount(), 0);
    Frame();
    EXPECT_TRUE(Alive(data->constructionSites).empty());
    EXPECT_EQ(Alive(data->constructions).size(), 1u);
}

// A finished building stands on the sites' layer but offers nothing: it is
// never the target, neither alone nor when nearer than a tree.
TEST_F(HarvestSiteTest, AFinishedBuildingIsNoTarget) {
    BuildHarvester();
    Construction* hut = th::Instantiate(*hutType->prefab, {0, 0, 1.2f}, glm::quat(1, 0, 0, 0), nullptr);
    ASSERT_NE(hut, nullptr);
    ASSERT_EQ(hut->object().layer(), 12);
    Frames(3);
    EXPECT_EQ(harvest->target(), nullptr);
    EXPECT_FALSE(ButtonShown());
    EXPECT_EQ(stops, steps->steps) << "nothing in range";
    RESGenerator* s = Source(*tree, {1.2f, 0, 1.3f});
    Frames(3);
    EXPECT_EQ(harvest->target(), ColliderOf(s));
    EXPECT_TRUE(ButtonShown());
}

// The direct form on a site leaves no fill behind, and on a source runs the
// harvest with the fill shown.
TEST_F(HarvestSiteTest, StartHarvestOnAColliderActsOnIt) {
    BuildHarvester();
    ConstructionSite* site = PlaceSite(*hutType, {0, 0, 1.8f});
    RESManager::Add("Wood", 4);
    harvest->StartHarvest(ColliderOf(site));
    EXPECT_EQ(wood->GetAmount(), 0);
    EXPECT_FALSE(FillShown());
    EXPECT_FALSE(harvest->IsHarvesting());

    RESGenerator* s = Source(*rock, {3, 0, 0});
    harvest->StartHarvest(ColliderOf(s));
    EXPECT_TRUE(harvest->IsHarvesting());
    EXPECT_TRUE(FillShown());
    EXPECT_TRUE(pickaxe->activeSelf());
    EXPECT_EQ(started, (std::vector<RES::Category>{RES::Category::Stone}));
}

} // namespace
} // namespace th::test
