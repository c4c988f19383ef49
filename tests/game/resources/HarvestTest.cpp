/*
 * Drives a harvester by hand, with no input and no gather routine in play. The fixture puts a
 * harvester and a source with a collider in a small scene and counts hits, starts and stops
 * through listeners. The tests then set the target and the routine number directly through
 * HarvestTestAccess::Run, call OnHit as a swing would, and read the counters.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/scene/Scene.h"
#include "game/resources/RESGenerator.h"
#include "tests/game/resources/HarvestAccess.h"

namespace th {
namespace {

// A harvester and a source 3 ahead of it along x, 0.5 higher.
class HarvestTest : public ::testing::Test {
protected:
    // Both objects are complete before EndDeferAwake lets their components wake; the listeners are
    // added after that.
    void SetUp() override {
        scene.BeginDeferAwake();
        SceneObject* c = scene.CreateObject("Character");
        c->transform().SetPosition({1, 2, -1});
        c->transform().SetRotation(Math::Euler(0, 140, 0)); // facing has no say
        harvest = c->AddComponent<Harvest>();
        SceneObject* s = scene.CreateObject("Tree");
        s->transform().SetPosition({4, 2.5f, -1});
        target = s->AddComponent<SphereCollider>();
        source = s->AddComponent<RESGenerator>();
        scene.EndDeferAwake();
        source->onHit.AddListener([this] { ++hits; });
        harvest->StartHarvesting.AddListener([this](RES::Category) { ++starts; });
        harvest->StopHarvesting.AddListener([this] { ++stops; });
    }
    Scene scene;
    Harvest* harvest = nullptr;
    Collider* target = nullptr;
    RESGenerator* source = nullptr;
    int hits = 0, starts = 0, stops = 0;
};

TEST_F(HarvestTest, AFreshHarvesterRunsNothingAndIgnoresHits) {
    EXPECT_FALSE(harvest->IsHarvesting());
    harvest->OnHit(1.0f);
    scene.Frame(1.0f / 60);
    EXPECT_EQ(hits, 0);
    // A target alone, with no harvest running, is not hit either.
    HarvestTestAccess::Run(*harvest, target, 0);
    harvest->OnHit(1.0f);
    EXPECT_FALSE(harvest->IsHarvesting());
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(starts + stops, 0) << "neither event fires by itself";
}

TEST_F(HarvestTest, WhileAHarvestRunsEachSwingHitsTheSourceItFacesTheWayTo) {
    // The nonzero routine number is what makes the harvester count as harvesting; the target is
    // the same as in the run with 0.
    HarvestTestAccess::Run(*harvest, target, 7);
    EXPECT_TRUE(harvest->IsHarvesting());
    // Target minus harvester: (4, 2.5, -1) - (1, 2, -1) = (3, 0.5, 0), neither scaled to length 1
    // nor flattened.
    const glm::vec3 d = harvest->DirResouce();
    EXPECT_FLOAT_EQ(d.x, 3.0f);
    EXPECT_FLOAT_EQ(d.y, 0.5f);
    EXPECT_FLOAT_EQ(d.z, 0.0f);
    harvest->OnHit(1.0f);
    harvest->OnHit(1.0f);
    EXPECT_EQ(hits, 2);
    // The source is gone mid-harvest: the swing hits nothing, nothing breaks.
    scene.DestroyImmediate(&source->object());
    harvest->OnHit(1.0f);
    EXPECT_EQ(hits, 2);
}

} // namespace
} // namespace th
