#include "engine/storage/Prefs.h"
#include "tests/game/resources/ResourcesFixture.h"

namespace th::test {
namespace {

class HarvestLoopTest : public ResourcesFixture {};

struct CountLog {
    std::vector<int> counts;
    void OnCount(int now, int) { counts.push_back(now); }
};

// A tree gathered toward a target: its pickups jump out, fly in and add one
// unit each; the tree shrinks away and a new one grows 2 s later at a free
// spot; a pause stores the stock and the next launch restores it.
TEST_F(HarvestLoopTest, GatherFlyCountReplaceSaveRestore) {
    BuildStock();
    ResourceSpawner* spawner = BuildSpawner(glm::vec3(8, 0, 8));
    // A rock stands in the zone: no replacement may touch it.
    Place(*rock, {1, 2, 1}, &spawner->object());
    RESGenerator* source = Place(*tree, {-2, 2, 3}, &spawner->object());
    Ref<RESGenerator> sourceRef(source);
    SceneObject* target = scene().CreateObject("Character");
    target->transform().SetPosition({0, 2.1f, -6});
    Frame();
    CountLog log;
    RESManager::AddListener(&log, &CountLog::OnCount);

    source->OnGather(target);
    std::vector<RES*> pickups = Live<RES>("Wood");
    ASSERT_EQ(pickups.size(), 3u);
    std::vector<glm::vec3> thrown;
    for (RES* p : pickups)
        thrown.push_back(p->transform().position());

    Seconds(0.3f);
    EXPECT_EQ(wood->GetAmount(), 0) << "nothing counts while the pickups jump";
    EXPECT_LT(source->transform().localScale().y, 0.2f) << "the source shrinks";
    Seconds(0.2f);
    EXPECT_FALSE(sourceRef) << "and is gone";
    for (std::size_t i = 0; i < pickups.size(); ++i) {
        EXPECT_TRUE(pickups[i]->harvestable());
        const glm::vec3 out = pickups[i]->transform().position() - thrown[i];
        EXPECT_GT(glm::length(out), 0.1f) << "pickup " << i << " jumped";
    }
    Seconds(1.4f);
    EXPECT_EQ(wood->GetAmount(), 3);
    EXPECT_EQ(log.counts, (std::vector<int>{1, 2, 3})) << "one unit per arrival";
    EXPECT_TRUE(Live<RES>("Wood").empty());

    Seconds(0.1f); // 2 s after the gather
    ASSERT_EQ(spawner->currentTree().size(), 1u);
    RESGenerator* grown = spawner->currentTree()[0].Get();
    ASSERT_NE(grown, nullptr);
    const glm::vec3 p = grown->transform().position();
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_LE(std::abs(p.x), 4.0f);
    EXPECT_LE(std::abs(p.z), 4.0f);
    EXPECT_GT(glm::length(glm::vec2(p.x - 1, p.z - 1)), 0.4f + 0.5f) << "clear of the rock";
    Seconds(0.5f);
    EXPECT_NEAR(grown->transform().localScale().y, 1.0f, 1e-4f);

    scene().Pause(true);
    EXPECT_EQ(Prefs::GetString("RESOURCES1"), R"([{"name":"Wood","amount":3}])");

    DestroyScene();
    LoadAssets(); // a new launch: the assets start from nothing
    ASSERT_EQ(wood->GetAmount(), 0);
    BuildStock();
    EXPECT_EQ(wood->GetAmount(), 3);
    EXPECT_EQ(RESManager::GetSetting("Wood"), wood);
}

} // namespace
} // namespace th::test
