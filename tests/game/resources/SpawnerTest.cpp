/*
 * Checks how a spawner replaces the trees and rocks gathered beneath it. At its start it collects
 * the sources already placed as its children; gathering one removes it from its list and begins a
 * two-second wait, after which a free spot is drawn in the zone and a new source grows there and
 * joins the list. Sources therefore have to be placed before the first frame. Time is advanced in
 * small amounts on either side of the expected moment to pin down the delay.
 */
#include "engine/core/Time.h"
#include "tests/game/resources/ResourcesFixture.h"

namespace th::test {
namespace {

class SpawnerTest : public ResourcesFixture {
protected:
    void SetUp() override {
        ResourcesFixture::SetUp();
        BuildStock();
        target = scene().CreateObject("Target");
        target->transform().SetPosition({0, 2, -50});
    }
    // A spawner whose zone is one point (the origin), with a tree and a rock
    // placed under it away from that point.
    ResourceSpawner* PointSpawner() {
        // A zone of size zero makes each draw return the same point, so whatever stands there
        // alone decides whether a replacement can grow.
        ResourceSpawner* s = BuildSpawner(glm::vec3(0));
        s->transform().SetPosition({7, -3, 7}); // its own place does not matter
        placedTree = Place(*tree, {20, 2, 0}, &s->object());
        placedRock = Place(*rock, {-20, 2, 0}, &s->object());
        placedTreeRef = placedTree; // components are pooled: compare by handle
        Frame();                    // start
        return s;
    }
    // Trees under the spawner that are not the placed one.
    std::vector<RESGenerator*> NewTrees(ResourceSpawner* s) {
        std::vector<RESGenerator*> out;
        // While the gathered tree shrinks, the handle excludes it. Once it is gone, a replacement
        // occupying the same memory still counts as new, which a comparison with the old pointer
        // would miss.
        for (RESGenerator* g : Live<RESGenerator>("Tree"))
            if (g != placedTreeRef.Get() && g->transform().parent() == &s->transform()) out.push_back(g);
        return out;
    }
    SceneObject* target = nullptr;
    RESGenerator* placedTree = nullptr;
    RESGenerator* placedRock = nullptr;
    Ref<RESGenerator> placedTreeRef;
};

TEST_F(SpawnerTest, StartCollectsThePlacedSourcesByKind) {
    ResourceSpawner* s = BuildSpawner(glm::vec3(0));
    RESGenerator* t = Place(*tree, {20, 2, 0}, &s->object());
    RESGenerator* r = Place(*rock, {-20, 2, 0}, &s->object());
    // The bush is a child of the spawner too, yet it must end up in neither the tree nor the rock
    // list.
    Place(*bush, {0, 2, 20}, &s->object());
    Frame();
    ASSERT_EQ(s->currentTree().size(), 1u);
    EXPECT_EQ(s->currentTree()[0].Get(), t);
    ASSERT_EQ(s->currentRock().size(), 1u);
    EXPECT_EQ(s->currentRock()[0].Get(), r);
    EXPECT_TRUE(s->currentFlower().empty());
}

TEST_F(SpawnerTest, ReplacementGrowsTwoGameSecondsLaterAtHeightTwo) {
    ResourceSpawner* s = PointSpawner();
    placedTree->OnGather(target);
    // The list is updated by the gather itself, before the shrink has finished.
    EXPECT_TRUE(s->currentTree().empty());
    Seconds(1.95f);
    EXPECT_TRUE(NewTrees(s).empty());
    Seconds(0.1f);
    std::vector<RESGenerator*> grown = NewTrees(s);
    ASSERT_EQ(grown.size(), 1u);
    RESGenerator* g = grown[0];
    // The spawner stands at (7, -3, 7), so this position shows that the zone is centred on the
    // world origin and the height is fixed.
    EXPECT_NEAR(glm::distance(g->transform().position(), glm::vec3(0, 2, 0)), 0, 1e-4f);
    EXPECT_LT(g->transform().localScale().y, 0.5f) << "it starts flat";
    // Only the y scale is animated; the width is full from the first frame.
    EXPECT_EQ(g->transform().localScale().x, 1.0f);
    ASSERT_EQ(s->currentTree().size(), 1u);
    EXPECT_EQ(s->currentTree()[0].Get(), g);
    Seconds(0.4f);
    EXPECT_NEAR(g->transform().localScale().y, 1.0f, 1e-4f);
    EXPECT_EQ(s->currentRock().size(), 1u) << "only the tree's kind changed";
}

TEST_F(SpawnerTest, ReplacementWaitsWhileGameTimeIsStopped) {
    ResourceSpawner* s = PointSpawner();
    placedTree->OnGather(target);
    Time::SetTimeScale(0);
    // Ten seconds of frames pass without game time. A delay counted in real time would be over
    // long before the scale returns to 1.
    Seconds(10);
    EXPECT_TRUE(NewTrees(s).empty());
    Time::SetTimeScale(1);
    Seconds(1.9f);
    EXPECT_TRUE(NewTrees(s).empty());
    Seconds(0.2f);
    EXPECT_EQ(NewTrees(s).size(), 1u);
}

TEST_F(SpawnerTest, UntrackedKindsAreNotReplaced) {
    ResourceSpawner* s = PointSpawner();
    RESGenerator* b = Place(*bush, {0, 2, 20}, &s->object());
    b->OnGather(target);
    Seconds(3);
    EXPECT_TRUE(Live<RESGenerator>("Bush").empty());
    EXPECT_TRUE(NewTrees(s).empty());
}

// The blocker's radius is 0.1, so it touches the widened side up to 0.5 + 0.1 = 0.6 from the axis:
// 0.55 blocks and 0.65 does not. At the unwidened 0.4 the limit would be 0.5 and 0.55 would pass.
// Upward, the axis runs from y = 2 to 4 and the round end adds 0.5, so the blocker touches up to
// 4.6 and 4.55 blocks.
TEST_F(SpawnerTest, FreeSpotTestUsesTheWidenedCapsuleOnTheSpawnersLayers) {
    // The tree's capsule: radius 0.4 (tested at 0.5), height 2, from (0, 2, 0).
    struct Case {
        const char* what;
        int layer;
        glm::vec3 at;
        bool placed;
    } cases[] = {
        {"touching the widened side", kHarvestLayer, {0.55f, 3, 0}, false},
        {"touching the top", kHarvestLayer, {0, 4.55f, 0}, false},
        {"clear of the widened side", kHarvestLayer, {0.65f, 3, 0}, true},
        {"touching, on another layer", 3, {0.3f, 3, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new scene, so an earlier blocker or replacement cannot affect it. The
        // pointers held by the fixture refer to the old scene and have to be set again by the
        // calls that follow.
        DestroyScene();
        BuildStock();
        target = scene().CreateObject("Target");
        ResourceSpawner* s = PointSpawner();
        SceneObject* blocker = scene().CreateObject("Blocker");
        blocker->SetLayer(c.layer);
        blocker->transform().SetPosition(c.at);
        blocker->AddComponent<SphereCollider>()->radius = 0.1f;
        LogCapture log;
        placedTree->OnGather(target);
        Seconds(2.05f);
        EXPECT_EQ(NewTrees(s).size(), c.placed ? 1u : 0u);
        EXPECT_EQ(log.Contains("no free spot", LogLevel::Warning), !c.placed);
    }
}

TEST_F(SpawnerTest, FullZoneGivesUpForNowAndTriesAgainLater) {
    ResourceSpawner* s = PointSpawner();
    SceneObject* blocker = scene().CreateObject("Blocker");
    blocker->SetLayer(kHarvestLayer);
    blocker->transform().SetPosition({0, 3, 0});
    // A cube of side 2 centred at y = 3 spans y from 2 to 4 over the only point of the zone, so
    // all the draws of an attempt fail.
    blocker->AddComponent<BoxCollider>()->size = glm::vec3(2);
    LogCapture log;
    placedTree->OnGather(target);
    Seconds(6.1f); // the first attempt and two retries, each within one frame
    EXPECT_TRUE(NewTrees(s).empty());
    std::size_t warnings = 0;
    for (const auto& e : log.Entries())
        warnings += e.text.find("no free spot for Tree after 64 draws") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1u) << "reported once, not at every retry";
    scene().Destroy(blocker);
    // The attempts fall at about 2, 4 and 6 s; by 8.2 s the next one has run with the blocker
    // gone.
    Seconds(2.1f);
    EXPECT_EQ(NewTrees(s).size(), 1u) << "the pending replacement grows once a spot is free";
    EXPECT_EQ(s->currentTree().size(), 1u);
}

TEST_F(SpawnerTest, EverySourceGatheredQuicklyGetsItsOwnReplacement) {
    ResourceSpawner* s = BuildSpawner(glm::vec3(30, 0, 30));
    std::vector<RESGenerator*> trees;
    // The placed trees stand at x = -60 and beyond, outside the zone's 15-unit half width, so they
    // cannot block a draw.
    for (int i = 0; i < 4; ++i)
        trees.push_back(Place(*tree, {-60.0f - 3 * i, 2, 0}, &s->object()));
    Frame();
    // Gathers at 0, 0.25, 0.5 and 0.75 s make replacements due at 2, 2.25, 2.5 and 2.75 s. The
    // checks come at 2.5 and 2.8 s, so one timer shared by all the sources would give the wrong
    // counts.
    for (int i = 0; i < 4; ++i) {
        trees[i]->OnGather(target);
        Seconds(0.25f);
    }
    Seconds(1.5f);
    // placedTreeRef is unset here, so NewTrees returns each live tree under the spawner; the four
    // gathered ones have shrunk away by now.
    EXPECT_EQ(NewTrees(s).size(), 3u) << "the first three are due";
    Seconds(0.3f);
    const std::vector<RESGenerator*> grown = NewTrees(s);
    ASSERT_EQ(grown.size(), 4u);
    for (RESGenerator* g : grown) {
        const glm::vec3 p = g->transform().position();
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_LE(std::abs(p.x), 15.0f);
        EXPECT_LE(std::abs(p.z), 15.0f);
    }
    for (std::size_t i = 0; i < grown.size(); ++i)
        for (std::size_t j = i + 1; j < grown.size(); ++j) {
            const glm::vec3 d = grown[i]->transform().position() - grown[j]->transform().position();
            // 0.8 is two tree radii of 0.4. Grown trees are on the layer the spawner tests, so
            // each one blocks the later draws around it.
            EXPECT_GE(glm::length(glm::vec2(d.x, d.z)), 0.8f) << "two replacements never share a spot";
        }
}

} // namespace
} // namespace th::test
