#include "game/core/MenuGame.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace th {

void MenuGame::Reflect(Fields<MenuGame>& f) {
    f.Field("bInteraction", &MenuGame::bInteraction)
        .Field("bInventory", &MenuGame::bInventory)
        .Field("bInventoryExit", &MenuGame::bInventoryExit)
        .Field("bConstruction", &MenuGame::bConstruction)
        .Field("bConstructionExit", &MenuGame::bConstructionExit)
        .Field("RoundEffect", &MenuGame::RoundEffect);
}

TH_REGISTER_TYPE(MenuGame, AMenu)

} // namespace th
