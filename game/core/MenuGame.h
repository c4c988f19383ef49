#pragma once
#include <glm/glm.hpp>

#include "engine/tween/Tween.h"
#include "game/core/AMenu.h"

namespace th {

class Button;
class ContructionMenu;
class InventoryResources;
class RectTransform;

// The in-game HUD shown while Playing: the interaction button (bound and
// shown by the harvest code), the bag, which opens the inventory through a
// short flight of RoundEffect to the screen centre, and the build button,
// which slides the catalogue up and puts the player in builder mode.
class MenuGame : public AMenu {
public:
    Ref<Button> bInteraction;
    Ref<Button> bInventory;
    Ref<Button> bInventoryExit;
    Ref<Button> bConstruction;
    Ref<Button> bConstructionExit;
    Ref<RectTransform> RoundEffect;

    // The four buttons' handlers. Each runs a chain of tweens; none guards
    // against being started again while its chain still runs.
    void OpenInventory();
    void CloseInventory();
    void OpenContruction();
    void CloseConstruction();

    // Shows or hides the interaction button's object.
    void EnableButtonPlayMode(bool on);

    InventoryResources* inventory() const;
    ContructionMenu* construction() const;
    // Where RoundEffect rests, in screen pixels: its place when the HUD started.
    glm::vec3 initPosRoundEffect() const { return _initPosRoundEffect; }

    static constexpr float kEffectShrinkTime = 0.2f;
    static constexpr float kEffectTravelTime = 0.3f;
    static constexpr float kInventoryScaleTime = 0.3f;
    static constexpr float kCatalogueSlideTime = 0.3f;

    static void Reflect(Fields<MenuGame>& f);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Tweens the catalogue's height on screen to `y` pixels, keeping its
    // horizontal place and depth; hides it at the end when asked.
    void SlideCatalogue(float y, bool hideAtEnd);

    Ref<InventoryResources> _inventory;
    Ref<ContructionMenu> _construction;
    glm::vec3 _initPosRoundEffect{0, 0, 0};
    Tween _catalogueSlide;
};

} // namespace th
