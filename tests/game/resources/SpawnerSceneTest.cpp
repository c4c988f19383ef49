// The spawner as the main scene sets it up: a replacement never grows on the
// character nor into a construction site or a finished building, whatever
// layers those live on.
#include <gtest/gtest.h>

#include <optional>

#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/building/Builder.h"
#include "game/resources/ResourceSpawner.h"
#include "tests/game/GameFixture.h"

namespace th {

struct ResourceSpawnerTestAccess {
    // Every draw of a free spot lands on the world origin.
    static void ZoneAtOrigin(ResourceSpawner& s) { s._boxZone = glm::vec3(0); }
    static std::optional<glm::vec3> Spot(const ResourceSpawner& s) { return s.GetPosResouce(*s._treePrefab.Get()); }
};

namespace {

using Access = ResourceSpawnerTestAccess;

class SpawnerScene : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
        PhysicsWorld::Of(scene());
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frame();
        SceneObject* o = scene().Find("ResourceSpawner");
        spawner = o ? o->GetComponent<ResourceSpawner>() : nullptr;
        ASSERT_NE(spawner, nullptr);
        Access::ZoneAtOrigin(*spawner);
        // The keep-out zones (the paths, the start point) off, so that only
        // what the case puts at the origin can block it.
        SceneObject* keepOut = scene().Find("ResourceSpawner/KeepOut");
        ASSERT_NE(keepOut, nullptr);
        keepOut->SetActive(false);
        character = scene().Find("Character");
        ASSERT_NE(character, nullptr);
        character->transform().SetPosition({6, 2, 6});
        Frame();
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }
    ResourceSpawner* spawner = nullptr;
    SceneObject* character = nullptr;
};

TEST_F(SpawnerScene, NoReplacementOnTheCharacterASiteOrABuilding) {
    ASSERT_TRUE(Access::Spot(*spawner).has_value()) << "the origin is free ground";

    character->transform().SetPosition({0, 2, 0});
    Frame();
    EXPECT_FALSE(Access::Spot(*spawner).has_value()) << "the character stands there";
    character->transform().SetPosition({6, 2, 6});
    Frame();

    const auto& catalogue = Builder::GetConstructionsSettings();
    ASSERT_FALSE(catalogue.empty());
    const ConstructionSettings& hut = *catalogue.front().Get();
    for (const SceneObject* source : {&hut.csPrefab->object(), &hut.prefab->object()}) {
        SCOPED_TRACE(source->name());
        SceneObject* placed = Instantiate(*source, glm::vec3(0, 2, 0), glm::quat(1, 0, 0, 0));
        ASSERT_NE(placed, nullptr);
        Frame();
        EXPECT_FALSE(Access::Spot(*spawner).has_value());
        DestroyImmediate(placed);
        Frame();
        EXPECT_TRUE(Access::Spot(*spawner).has_value());
    }
}

} // namespace
} // namespace th
