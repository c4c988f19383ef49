#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/device/Haptics.h"
#include "engine/tween/Tween.h"
#include "tests/game/building/PlacerFixture.h"
#include "tests/support/CountingAllocator.h"

namespace th::test {
namespace {

using BMode = BuilderController::Mode;

class PlacerTest : public PlacerFixture {
protected:
    // A ghost of the House taken by the placer at `at`, as the catalogue makes one.
    Construction* Ghost(glm::vec3 at = {0, 0, 0}) {
        Construction* g = Instantiate(*settings->prefab, at, glm::quat(1, 0, 0, 0), &builder->object());
        g->object().SetName("House");
        placer->SetObject(g);
        return g;
    }
    void MovePlacer(glm::vec3 to) {
        placer->transform().SetPosition(to);
        Frames(2); // the test reads where the last fixed step put the colliders
    }
};

// The footprint box counts the colliders of the blocking layers around the
// held object, never the held object's own collider; it keeps the world
// axes whatever the object's rotation.
TEST_F(PlacerTest, TheFootprintCountsOtherCollidersOnTheMaskOnly) {
    struct Case {
        const char* what;
        glm::vec3 blocker; // where a blocker stands (far away: none near)
        int layer;
        float yaw; // the held object's turn
        int hits;
    };
    const Case cases[] = {
        {"alone on free ground", {100, 0, 100}, kSceneryLayer, 0, 0},
        {"over a tree", {1, 0, 1}, kSceneryLayer, 0, 1},
        {"over another building", {2, 0, 0}, kBuildingLayer, 0, 1},
        {"over a collider on a layer the mask leaves out", {1, 0, 1}, 3, 0, 0},
        {"turned next to a tree just clear of it", {0, 0, 2.6f}, kSceneryLayer, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* blocker = Tree(c.blocker);
        blocker->SetLayer(c.layer);
        if (c.layer == kBuildingLayer) blocker->transform().SetLocalScale({4, 0.5f, 4});
        Construction* g = Ghost();
        placer->transform().SetRotation(Math::Euler(0, c.yaw, 0));
        Frames(2);
        EXPECT_EQ(placer->TestFootprint(), c.hits);
        EXPECT_EQ(placer->valid(), c.hits == 0);
        EXPECT_TRUE(TintedWith(*g, c.hits == 0 ? validMat : invalidMat));
        placer->Reset();
        DestroyImmediate(&g->object());
        DestroyImmediate(blocker);
        Frames(2);
    }
}

// A wide building: turning it does not turn the tested box.
TEST_F(PlacerTest, TheFootprintBoxStaysOnTheWorldAxesWhenTheObjectTurns) {
    Construction* g = Ghost();
    g->area = Bounds::FromCenterExtents({0, 1, 0}, {4, 1, 1}); // 8 x 2 x 2
    Tree({0, 0, 2.5f});                                        // clear of the 2-deep box
    Tree({5.5f, 0, 0});                                        // clear of the 8-wide box
    placer->transform().SetRotation(Math::Euler(0, 90, 0));
    Frames(2);
    EXPECT_EQ(placer->TestFootprint(), 0);
    EXPECT_TRUE(placer->valid());
    g->area = Bounds::FromCenterExtents({0, 1, 0}, {1, 1, 3}); // the turned footprint reaches the tree
    Frames(1);
    EXPECT_EQ(placer->TestFootprint(), 1);
    EXPECT_FALSE(placer->valid());
}

// The tint goes on when the result changes and is left alone otherwise, on
// every slot of the first renderer only.
TEST_F(PlacerTest, TheTintChangesOnlyWhenTheResultChanges) {
    Tree({20, 0, 0});
    Construction* g = Ghost();
    // A second renderer further down the object is never tinted.
    SceneObject* chimney = scene().CreateObject("Chimney", &g->object());
    auto* second = chimney->AddComponent<MeshRenderer>();
    second->materials = {Ref<Material>(roof)};
    Frames(2);
    ASSERT_TRUE(TintedWith(*g, validMat));

    MovePlacer({20, 0, 0});
    EXPECT_FALSE(placer->valid());
    EXPECT_TRUE(TintedWith(*g, invalidMat));
    // Frames that find the same result leave the renderer as it is.
    g->mRenderer()->materials[0] = Ref<Material>(wall);
    Frames(3);
    EXPECT_EQ(g->mRenderer()->materials[0].Get(), wall) << "re-tinted without a change";

    MovePlacer({0, 0, 0});
    EXPECT_TRUE(placer->valid());
    EXPECT_TRUE(TintedWith(*g, validMat));
    g->mRenderer()->materials[1] = Ref<Material>(roof);
    Frames(3);
    EXPECT_EQ(g->mRenderer()->materials[1].Get(), roof) << "re-tinted without a change";
    EXPECT_EQ(second->materials[0].Get(), roof) << "only the first renderer is tinted";
}

// The footprint test of a frame allocates nothing, flips of the tint included.
TEST_F(PlacerTest, TheFootprintTestAllocatesNothing) {
    Tree({20, 0, 0});
    Ghost();
    Frames(2);
    // Warm: both tints applied once.
    placer->transform().SetPosition({20, 0, 0});
    Frames(2);
    placer->transform().SetPosition({0, 0, 0});
    Frames(2);
    AllocationCounter counter;
    int flips = 0;
    for (int i = 0; i < 20; ++i) {
        const bool before = placer->valid();
        placer->transform().SetPosition(i % 2 ? glm::vec3(0, 0, 0) : glm::vec3(20, 0, 0));
        Frame();
        flips += placer->valid() != before;
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_GT(flips, 5) << "the loop went over the tree and back";
}

TEST_F(PlacerTest, ValidatingAFreeGhostMakesASiteThatGrowsIn) {
    Construction* g = Ghost({4, 0, -6});
    placer->transform().SetRotation(Math::Euler(0, 270, 0));
    Ref<SceneObject> ghost = &g->object();
    Frames(2);
    const int before = Sites();
    placer->Place(BMode::Create);
    EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 1);
    Frame();
    EXPECT_FLOAT_EQ(ShakeGain(), 0.35f);
    EXPECT_FALSE(ghost) << "the ghost is gone";
    EXPECT_EQ(placer->construction(), nullptr);
    EXPECT_FALSE(placer->enabled());
    ASSERT_EQ(Sites(), before + 1);
    ConstructionSite* site = data->constructionSites.back().Get();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->object().name(), "HouseSite");
    EXPECT_EQ(site->transform().parent(), &builder->transform());
    EXPECT_NEAR(glm::distance(site->transform().position(), glm::vec3(4, 0, -6)), 0, 1e-4f);
    EXPECT_LT(Math::Angle(site->transform().rotation(), Math::Euler(0, 270, 0)), 0.01f);
    EXPECT_EQ(site->settings.Get(), settings);
    EXPECT_EQ(site->amounts(), std::vector<std::int32_t>{3}) << "the whole price still to pay";
    EXPECT_LT(site->transform().localScale().y, 0.2f) << "it starts flat";
    EXPECT_FLOAT_EQ(site->transform().localScale().x, 1);
    Seconds(0.6f);
    EXPECT_FLOAT_EQ(site->transform().localScale().y, 1);
}

TEST_F(PlacerTest, ValidatingABlockedGhostCancelsIt) {
    Tree({0, 0, 0});
    Construction* g = Ghost();
    Ref<SceneObject> ghost = &g->object();
    Frames(2);
    ASSERT_FALSE(placer->valid());
    const int before = Sites();
    placer->Place(BMode::Create);
    Frame();
    EXPECT_EQ(haptics.Total(), 0);
    EXPECT_FLOAT_EQ(ShakeGain(), 0);
    EXPECT_EQ(Sites(), before);
    EXPECT_EQ(placer->construction(), nullptr);
    ASSERT_TRUE(ghost) << "it shrinks before it goes";
    Frames(7);
    ASSERT_TRUE(ghost);
    EXPECT_LT(ghost->transform().localScale().x, 0.8f);
    Seconds(0.1f);
    EXPECT_FALSE(ghost);
}

// A ghost whose name is no building type makes no site: it goes as if
// cancelled, and the log says why.
TEST_F(PlacerTest, AGhostOfAnUnknownTypeIsDroppedNotBuilt) {
    Construction* g = Ghost();
    g->object().SetName("Castle");
    Ref<SceneObject> ghost = &g->object();
    Frames(2);
    const int before = Sites();
    log.Clear();
    placer->Place(BMode::Create);
    EXPECT_TRUE(
        log.Contains("ConstructionPlacer: no construction site for \"Castle\"; the ghost is dropped", LogLevel::Error));
    EXPECT_EQ(Sites(), before);
    EXPECT_EQ(placer->construction(), nullptr);
    Seconds(0.2f);
    EXPECT_FALSE(ghost);
}

// A cancelled ghost still rides on the placer while it shrinks.
TEST_F(PlacerTest, ACancelledGhostShrinksUnderThePlacerThenGoes) {
    Construction* g = Ghost();
    Ref<SceneObject> ghost = &g->object();
    placer->Cancel(BMode::Create);
    EXPECT_EQ(placer->construction(), nullptr);
    // The next object comes in at once, while the old ghost shrinks.
    Construction* next = Ghost({10, 0, 0});
    EXPECT_EQ(placer->construction(), next);
    EXPECT_EQ(ghost->transform().parent(), &placer->transform());
    EXPECT_NEAR(glm::distance(ghost->transform().position(), glm::vec3(10, 0, 0)), 0, 1e-4f);
    Frames(4);
    EXPECT_GT(ghost->transform().localScale().x, 0);
    Seconds(0.15f);
    EXPECT_FALSE(ghost);
    EXPECT_EQ(next->transform().parent(), &placer->transform());
}

// A picked-up building or site, dropped elsewhere (validated) or put back
// (cancelled, or validated while blocked), with a collider that was solid or
// already a trigger.
TEST_F(PlacerTest, APickedUpObjectIsDroppedOrPutBackWithItsOwnState) {
    struct Case {
        const char* what;
        bool site;
        bool trigger;
        bool validate;
        bool blocked;
    };
    const Case cases[] = {
        {"a building dropped", false, false, true, false},
        {"a site with a trigger collider dropped", true, true, true, false},
        {"a building cancelled", false, true, false, false},
        {"a site cancelled", true, false, false, false},
        {"a building validated while blocked", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::vec3 home{-10, 0, 10};
        AConstruction* obj = nullptr;
        if (c.site)
            obj = StandingSite(home);
        else
            obj = StandingHouse(home, 180);
        Material* first = c.site ? Assets::Load<Material>("materials/Plain") : wall;
        obj->coll()->isTrigger = c.trigger;
        const glm::quat homeRotation = obj->transform().rotation();
        const int buildings = Buildings(), sites = Sites();
        Frames(2);
        SceneObject* tree = Tree({30, 0, 30});
        Frames(2);

        placer->SetObject(obj);
        EXPECT_EQ(obj->transform().parent(), &placer->transform());
        EXPECT_TRUE(obj->coll()->isTrigger) << "held, it pushes nothing";
        EXPECT_TRUE(TintedWith(*obj, validMat));
        // Dragged to (30.4, 0, 29.6) and turned a quarter.
        placer->transform().SetPosition({30.4f, 0, 29.6f});
        placer->transform().SetRotation(Math::Euler(0, 90, 0) * placer->transform().rotation());
        const glm::quat turned = obj->transform().rotation();
        if (!c.blocked) {
            DestroyImmediate(tree);
            tree = nullptr;
        }
        Frames(2);
        ASSERT_EQ(placer->valid(), !c.blocked);
        if (c.validate)
            placer->Place(BMode::Selection);
        else
            placer->Cancel(BMode::Selection);
        Frame();

        const bool dropped = c.validate && !c.blocked;
        EXPECT_EQ(placer->construction(), nullptr);
        EXPECT_EQ(obj->transform().parent(), &builder->transform());
        EXPECT_EQ(obj->coll()->isTrigger, c.trigger);
        if (c.site)
            EXPECT_TRUE(TintedWith(*obj, first));
        else
            EXPECT_TRUE(OwnMaterials(*obj, wall, roof));
        if (dropped) {
            // Snapped on the 2-unit grid, turned as the player turned it.
            EXPECT_NEAR(glm::distance(obj->transform().position(), glm::vec3(30, 0, 30)), 0, 1e-3f)
                << obj->transform().position().x << ", " << obj->transform().position().z;
            EXPECT_LT(Math::Angle(obj->transform().rotation(), turned), 0.01f);
            EXPECT_FLOAT_EQ(ShakeGain(), 0.35f);
            EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 1);
        } else {
            EXPECT_NEAR(glm::distance(obj->transform().position(), home), 0, 1e-4f);
            EXPECT_LT(Math::Angle(obj->transform().rotation(), homeRotation), 0.01f);
            EXPECT_FLOAT_EQ(ShakeGain(), 0.5f);
            EXPECT_EQ(haptics.Total(), 0);
        }
        EXPECT_EQ(Buildings(), buildings) << "listed nowhere new";
        EXPECT_EQ(Sites(), sites);
        EXPECT_LT(obj->transform().localScale().y, 0.2f) << "grows back from flat";
        Seconds(0.6f);
        EXPECT_FLOAT_EQ(obj->transform().localScale().y, 1);

        haptics.Reset();
        if (tree) DestroyImmediate(tree);
        RemoveFrom(obj);
        DestroyImmediate(&obj->object());
        Frames(2);
    }
}

} // namespace
} // namespace th::test
