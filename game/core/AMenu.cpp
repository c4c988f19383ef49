#include "game/core/AMenu.h"

#include "engine/scene/SceneObject.h"

namespace th {

void AMenu::Reflect(Fields<AMenu>& f) {
    f.Operation("Display", &AMenu::Display).Operation("Hide", &AMenu::Hide);
}

void AMenu::Display() {
    object().SetActive(true);
}
void AMenu::Hide() {
    object().SetActive(false);
}

TH_REGISTER_TYPE(AMenu, QLBehaviour)

} // namespace th
