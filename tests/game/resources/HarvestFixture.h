#pragma once
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/player/Player.h"
#include "game/resources/Harvest.h"
#include "game/resources/ImageFill.h"
#include "tests/game/building/ConstructionFixture.h"
#include "tests/game/resources/HarvestAccess.h"

namespace th::test {

// Counts the physics steps of the scene.
class StepCounter : public Component {
public:
    int steps = 0;

protected:
    void FixedUpdate() override { ++steps; }
};

// The harvester as the scene has it, on the stock and building fixture: the
// game with a HUD whose interaction button starts hidden, the player (for its
// mode), and a harvester at the origin facing +z with its fill and its two
// hidden tools. The detection sphere sits 1 ahead and 1 up, radius 1.2; the
// fixture's sources (capsules of radius 0.4, 2 tall, centred on their origin,
// gathered in 1 s) are placed at height 0.
class HarvestFixture : public ConstructionFixture {
protected:
    void BuildHarvester() {
        BuildWorld();
        scene().BeginDeferAwake();
        game = scene().CreateObject("Game")->AddComponent<Game>();
        SceneObject* hudObject = scene().CreateObject("MenuGame");
        hud = hudObject->AddComponent<MenuGame>();
        SceneObject* b = scene().CreateObject("bInteraction", hudObject);
        b->AddComponent<RectTransform>();
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        b->SetActive(false);
        hud->bInteraction = button;
        game->menuGame = hud;
        steps = scene().CreateObject("Steps")->AddComponent<StepCounter>();
        scene().EndDeferAwake();

        Load("test/harvest/Harvester", R"({"template": {"name": "Harvester", "components": [
               {"type": "Harvest", "_harvestLayer": [8, 12], "_spherePos": [0, 1, 1], "_radiusSphere": 1.2,
                "Axe": "Harvester/Hand/Axe", "Pickaxe": "Harvester/Hand/Pickaxe"}],
             "children": [
               {"name": "Fill", "components": [{"type": "ImageFill", "_filledImage": "Harvester/Fill/Bar"}],
                "children": [{"name": "Bar", "components": [{"type": "RectTransform"},
                                                            {"type": "Image", "imageType": "Filled"}]}]},
               {"name": "Hand", "children": [{"name": "Axe", "active": false}, {"name": "Pickaxe", "active": false}]}]}})");
        auto* t = Assets::Load<Template>("test/harvest/Harvester");
        ASSERT_NE(t, nullptr);
        harvest = th::Instantiate(*t)->GetComponent<Harvest>();
        ASSERT_NE(harvest, nullptr);
        fill = harvest->imageFill();
        ASSERT_NE(fill, nullptr);
        axe = harvest->Axe.Get();
        pickaxe = harvest->Pickaxe.Get();
        ASSERT_TRUE(axe && pickaxe);
        harvest->StartHarvesting.AddListener([this](RES::Category c) { started.push_back(c); });
        harvest->StopHarvesting.AddListener([this] { ++stops; });
    }

    // A source on the harvesting layer, standing at `at`.
    RESGenerator* Source(const RESGenerator& kind, glm::vec3 at) {
        RESGenerator* s = Place(kind, at);
        placed.push_back(s);
        return s;
    }
    static Collider* ColliderOf(const Component* c) { return c ? c->object().GetComponent<Collider>() : nullptr; }

    // The player's tap on the interaction button.
    void Tap() { button->onClick.Invoke(); }
    bool ButtonShown() const { return button->object().activeSelf(); }
    bool FillShown() const { return fill->object().activeSelf(); }
    float FillAmount() const { return fill->filledImage()->fillAmount(); }
    void MoveHarvester(glm::vec3 to) { harvest->transform().SetPosition(to); }

    Game* game = nullptr;
    MenuGame* hud = nullptr;
    Button* button = nullptr;
    StepCounter* steps = nullptr;
    Harvest* harvest = nullptr;
    ImageFill* fill = nullptr;
    SceneObject* axe = nullptr;
    SceneObject* pickaxe = nullptr;
    std::vector<RESGenerator*> placed;
    std::vector<RES::Category> started;
    int stops = 0;
};

} // namespace th::test
