#pragma once
#include "game/core/AMenu.h"

namespace th {

class Button;
class RectTransform;

// The in-game HUD shown while Playing. Its buttons are bound by the harvest,
// inventory and builder code that owns what they do.
class MenuGame : public AMenu {
public:
    Ref<Button> bInteraction;
    Ref<Button> bInventory;
    Ref<Button> bInventoryExit;
    Ref<Button> bConstruction;
    Ref<Button> bConstructionExit;
    Ref<RectTransform> RoundEffect;

    static void Reflect(Fields<MenuGame>& f);
};

} // namespace th
