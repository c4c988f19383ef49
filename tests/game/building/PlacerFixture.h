#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Screen.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/CurvedWorldController.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/building/Builder.h"
#include "game/building/BuilderController.h"
#include "game/building/Construction.h"
#include "game/building/ConstructionPlacer.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/ConstructionSite.h"
#include "game/building/UIPlacing.h"
#include "game/player/Cam.h"
#include "game/player/Player.h"
#include "tests/game/GameFixture.h"

namespace th::test {

// The builder's corner of the main scene, loaded from scene text the way the
// game loads it: the game and its services, a camera looking straight down
// from 30 units (the builder camera live, cut blends), flat ground on layer 0
// with its top at y = 0, the Builder with a 2 x 1 x 2 grid, the placer
// (blocked by layers 8, scenery, and 9, buildings), the placement panel and
// the player's object with its three controllers.
//
// One building type, "House": a 4 x 2 x 4 box on layer 9 whose renderer has
// two material slots; its site "HouseSite" costs 3 logs.
class PlacerFixture : public GameFixture {
protected:
    static constexpr int kSceneryLayer = 8;
    static constexpr int kBuildingLayer = 9;

    void SetUp() override {
        GameFixture::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
        DefineTypes();
        BuildGame();
        ASSERT_EQ(LoadSceneText(scene(), kScene, "placer-test"), SceneLoadResult::Loaded);
        game->curvedWorldController = Find("CurvedWorld")->GetComponent<CurvedWorldController>();
        camera = Find("Main Camera")->GetComponent<Camera>();
        cam = Find("Cam")->GetComponent<Cam>();
        builderCam = &cam->vCamBuilder->transform();
        builder = Builder::Instance();
        placer = Find("Placer")->GetComponent<ConstructionPlacer>();
        ui = Find("UIPlacing")->GetComponent<UIPlacing>();
        player = Find("Player")->GetComponent<Player>();
        controller = player->builderController();
        settings = Builder::GetConstructionSettings("House");
        ASSERT_NE(settings, nullptr);
        validMat = Assets::Load<Material>("materials/PlaceValid");
        invalidMat = Assets::Load<Material>("materials/PlaceInvalid");
        wall = Assets::Load<Material>("materials/Wall");
        roof = Assets::Load<Material>("materials/Roof");
        Frame();
        player->SwitchMode(Player::Mode::Build);
        // The builder camera stays where the test put it.
        builderCam->SetPosition({0, 30, 0});
        Frame();
    }
    void TearDown() override {
        GameFixture::TearDown();
        Assets::UnloadAll();
    }

    static void DefineTypes() {
        ASSERT_NE(Assets::LoadJsonText("mem/templates/House", R"({"template": {
            "name": "House", "layer": 9,
            "components": [
              {"type": "Construction", "uiOffset": [0, 0, -4], "area": {"center": [0, 1, 0], "size": [4, 2, 4]}},
              {"type": "BoxCollider", "center": [0, 1, 0], "size": [4, 2, 4]},
              {"type": "MeshRenderer", "materials": ["materials/Wall", "materials/Roof"]}]}})"),
                  nullptr);
        ASSERT_NE(Assets::LoadJsonText("mem/templates/HouseSite", R"({"template": {
            "name": "HouseSite", "layer": 9,
            "components": [
              {"type": "ConstructionSite", "uiOffset": [0, 0, -4], "area": {"center": [0, 1, 0], "size": [4, 2, 4]}},
              {"type": "BoxCollider", "center": [0, 1, 0], "size": [4, 2, 4]},
              {"type": "MeshRenderer", "materials": ["materials/Plain"]}]}})"),
                  nullptr);
        ASSERT_NE(Assets::LoadJsonText("mem/constructions/House", R"({"type": "ConstructionSettings",
            "prefab": "mem/templates/House", "csPrefab": "mem/templates/HouseSite",
            "costs": [{"resource": "resources/Log", "amount": 3}]})"),
                  nullptr);
    }

    static constexpr const char* kScene = R"({"objects": [
      {"name": "CurvedWorld", "components": [{"type": "CurvedWorldController"}]},
      {"name": "Main Camera", "components": [{"type": "Camera"}, {"type": "CameraBrain", "defaultBlend": {"style": "Cut"}}]},
      {"name": "Cam", "components": [{"type": "Cam", "qlCamera": "Main Camera", "vCam": "Cam/vCam", "vCamBuilder": "Cam/vCamBuilder"}],
       "children": [
         {"name": "vCam", "position": [0, 20, -15], "rotation": [50, 0, 0],
          "components": [{"type": "VirtualCamera", "priority": 10}, {"type": "CameraNoise"}]},
         {"name": "vCamBuilder", "position": [0, 30, 0], "rotation": [90, 0, 0],
          "components": [{"type": "VirtualCamera", "priority": 20}, {"type": "CameraNoise"}]}]},
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
      {"name": "Builder", "components": [
         {"type": "Builder", "grid": "Builder", "_constructionsSettings": ["mem/constructions/House"]},
         {"type": "Grid", "cellSize": [2, 1, 2]}]},
      {"name": "Placer", "components": [
         {"type": "ConstructionPlacer", "mask": [8, 9],
          "_validMaterial": "materials/PlaceValid", "_invalidMaterial": "materials/PlaceInvalid"}]},
      {"name": "UIPlacing", "template": "templates/UIPlacing",
       "components": [{"type": "PositionConstraint", "source": "Placer"}]},
      {"name": "Player", "components": [
         {"type": "Player"},
         {"type": "Joystick"},
         {"type": "BuilderController", "objectMask": [9], "planeMask": [0], "dragSpeed": 1, "dragCam": 0.5,
          "dragPercent": [0.1, 0.1], "placer": "Placer", "uIPlacing": "UIPlacing"},
         {"type": "ScaleController"}]}
    ]})";

    SceneObject* Find(const std::string& path) {
        SceneObject* o = scene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }

    // A copy of the finished House standing at `at` under the Builder, as the
    // world's load makes it (listed in the saved buildings).
    Construction* StandingHouse(glm::vec3 at, float yaw = 0) {
        Construction* c = Instantiate(*settings->prefab, at, Math::Euler(0, yaw, 0), &builder->object());
        c->object().SetName("House");
        data->constructions.emplace_back(c);
        return c;
    }
    ConstructionSite* StandingSite(glm::vec3 at) {
        ConstructionSite* s = Instantiate(*settings->csPrefab, at, glm::quat(1, 0, 0, 0), &builder->object());
        s->object().SetName("HouseSite");
        s->Init(settings);
        return s;
    }
    void RemoveFrom(AConstruction* obj) {
        std::erase_if(data->constructions, [obj](const Ref<Construction>& c) { return c.Get() == obj; });
        std::erase_if(data->constructionSites, [obj](const Ref<ConstructionSite>& c) { return c.Get() == obj; });
    }
    // A tree's trunk: a scenery collider (layer 8) standing at `at`.
    SceneObject* Tree(glm::vec3 at) {
        SceneObject* t = scene().CreateObject("Tree");
        t->SetLayer(kSceneryLayer);
        t->transform().SetPosition(at);
        auto* box = t->AddComponent<BoxCollider>();
        box->size = {1, 4, 1};
        box->center = {0, 2, 0};
        return t;
    }

    // Where a world point shows on the screen, in pixels.
    glm::vec2 ScreenOf(glm::vec3 world) const {
        const glm::vec3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    void Down(glm::vec2 p) {
        Input::TouchDown(0, p);
        Frame();
    }
    void MoveTo(glm::vec2 p) {
        Input::TouchMove(0, p);
        Frame();
    }
    void Up() {
        Input::TouchUp(0);
        Frame();
    }
    // One finger from `from` to `to` in `steps` moves, then lifted.
    void Drag(glm::vec2 from, glm::vec2 to, int steps = 4) {
        Down(from);
        for (int i = 1; i <= steps; ++i)
            MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
        Up();
    }

    // Every slot of the object's first renderer holds `m`.
    static bool TintedWith(const AConstruction& c, const Material* m) {
        const MeshRenderer* r = c.mRenderer();
        if (!r || r->materials.empty()) return false;
        for (const Ref<Material>& slot : r->materials)
            if (slot.Get() != m) return false;
        return true;
    }
    static bool OwnMaterials(const AConstruction& c, const Material* a, const Material* b) {
        const MeshRenderer* r = c.mRenderer();
        return r && r->materials.size() == 2 && r->materials[0].Get() == a && r->materials[1].Get() == b;
    }
    bool PanelShown() const { return ui->object().activeSelf(); }
    float ShakeGain() const { return cam->vCamBuilder->GetComponent<CameraNoise>()->amplitudeGain; }
    int Sites() const { return static_cast<int>(data->constructionSites.size()); }
    int Buildings() const { return static_cast<int>(data->constructions.size()); }

    // The rig has no character to put the builder camera over: said once, kept out of the output.
    LogCapture log;
    Camera* camera = nullptr;
    Cam* cam = nullptr;
    Transform* builderCam = nullptr;
    Builder* builder = nullptr;
    ConstructionPlacer* placer = nullptr;
    UIPlacing* ui = nullptr;
    Player* player = nullptr;
    BuilderController* controller = nullptr;
    ConstructionSettings* settings = nullptr;
    Material* validMat = nullptr;
    Material* invalidMat = nullptr;
    Material* wall = nullptr;
    Material* roof = nullptr;
};

} // namespace th::test
