#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/TweenSystem.h"
#include "game/resources/FloatingText.h"
#include "game/resources/RES.h"
#include "game/resources/RESGenerator.h"
#include "game/resources/RESManager.h"
#include "game/resources/RESSettings.h"
#include "game/resources/ResourceSpawner.h"
#include "tests/game/GameFixture.h"

namespace th::test {

// A small catalogue (Wood, Stone, Berry, each with a pickup), a tree and a
// rock source on the harvesting layer, a gain text, and a scene with the
// store, the stock manager and physics. Counts live in the assets, which are
// loaded afresh for every test.
class ResourcesFixture : public ServicesEnvironment {
protected:
    static constexpr int kHarvestLayer = 8;

    void SetUp() override {
        ServicesEnvironment::SetUp();
        Physics::ResetSettings();
        LoadAssets();
    }
    // The catalogue and templates, afresh (as a new launch has them).
    void LoadAssets() {
        Assets::UnloadAll();
        Load("test/res/Pickup", R"({"template": {"components": [{"type": "RES", "_harvestRadius": 1}]}})");
        for (const char* r : {"Wood", "Stone", "Berry"}) {
            const char* category = std::string(r) == "Wood" ? "Wood" : std::string(r) == "Stone" ? "Stone" : "Plant";
            Load(std::string("test/res/") + r, std::string(R"({"type": "RESSettings", "category": ")") + category +
                                                   R"(", "prefab": "test/res/Pickup"})");
        }
        Load("test/res/Gain", R"({"template": {"name": "Gain",
              "components": [{"type": "FloatingText", "finalPosition": [0, 2, 0], "jumpPower": 1, "lifeTime": 1,
                              "_tValue": "Gain/Value", "_iIcon": "Gain/Icon"}],
              "children": [{"name": "Value", "components": [{"type": "Text"}]},
                           {"name": "Icon", "components": [{"type": "Image"}]}]}})");
        for (const auto& [name, res] : {std::pair{"Tree", "Wood"}, std::pair{"Rock", "Stone"}, {"Bush", "Berry"}})
            Load(std::string("test/res/") + name,
                 std::string(R"({"template": {"name": ")") + name + R"(", "layer": 8, "components": [
                   {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
                   {"type": "RESGenerator", "resource": "test/res/)" +
                     res + R"(", "gatherTime": 1, "_minResources": 3, "_maxResources": 4,
                    "_fxFloatingText": "test/res/Gain", "_startPosition": ")" +
                     name + R"("}]}})");
        wood = Assets::Load<RESSettings>("test/res/Wood");
        stone = Assets::Load<RESSettings>("test/res/Stone");
        berry = Assets::Load<RESSettings>("test/res/Berry");
        tree = Assets::Load<RESGenerator>("test/res/Tree");
        rock = Assets::Load<RESGenerator>("test/res/Rock");
        bush = Assets::Load<RESGenerator>("test/res/Bush");
        ASSERT_TRUE(wood && stone && berry && tree && rock && bush) << "fixture assets";
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
        Physics::ResetSettings();
    }

    static void Load(const std::string& path, const std::string& text) {
        ASSERT_NE(Assets::LoadJsonText(path, text), nullptr) << path;
    }

    // The store and the stock manager, created the way the scene creates
    // them (DataManager first); the physics world and tweens with them.
    void BuildStock() {
        PhysicsWorld::Of(scene());
        TweenSystem::Of(scene());
        scene().BeginDeferAwake();
        data = scene().CreateObject("DataManager")->AddComponent<DataManager>();
        manager = scene().CreateObject("RESManager")->AddComponent<RESManager>();
        manager->Resources = {wood, stone, berry};
        scene().EndDeferAwake();
    }

    // A spawner as a scene file writes it, copied from a template.
    ResourceSpawner* BuildSpawner(glm::vec3 zone, LayerMask layer = LayerMask::Of(kHarvestLayer)) {
        const Json spawner = {{"template",
                               {{"name", "Spawner"},
                                {"components",
                                 {{{"type", "ResourceSpawner"},
                                   {"_layer", layer.value},
                                   {"_boxZone", {zone.x, zone.y, zone.z}},
                                   {"_treePrefab", "test/res/Tree"},
                                   {"_rockPrefab", "test/res/Rock"}}}}}}};
        LogCapture log;
        Asset* a = Assets::LoadJsonText("test/res/Spawner", spawner.dump());
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        auto* t = dynamic_cast<Template*>(a);
        if (!t) return nullptr;
        return th::Instantiate(*t)->GetComponent<ResourceSpawner>();
    }

    RESGenerator* Place(const RESGenerator& source, glm::vec3 at, SceneObject* parent = nullptr) {
        return th::Instantiate(source, at, glm::quat(1, 0, 0, 0), parent);
    }

    // Sets private fields the way a scene file would.
    template <class T> static void SetFields(T& target, const Json& fields) {
        ReadContext ctx("test");
        TypeRegistry::Of<T>()->ReadObject(fields, target, ctx);
        ASSERT_EQ(ctx.errorCount(), 0) << fields.dump();
    }

    // Live objects of the scene (any depth) with this name and component.
    template <class T> std::vector<T*> Live(const std::string& name) {
        std::vector<T*> out;
        for (SceneObject* r : scene().roots()) {
            if (!r) continue;
            std::vector<T*> found;
            r->GetComponentsInChildren<T>(found, true);
            for (T* t : found)
                if (t->object().name() == name && !t->object().destroyRequested()) out.push_back(t);
        }
        return out;
    }

    RESSettings* wood = nullptr;
    RESSettings* stone = nullptr;
    RESSettings* berry = nullptr;
    RESGenerator* tree = nullptr;
    RESGenerator* rock = nullptr;
    RESGenerator* bush = nullptr;
    DataManager* data = nullptr;
    RESManager* manager = nullptr;
};

} // namespace th::test
