/*
 * Connects the next button to a request for the Home state, made through AMenu's interstitial
 * helper.
 */
#include "game/core/MenuWin.h"

#include "engine/ui/Selectable.h"

namespace th {

void MenuWin::Reflect(Fields<MenuWin>& f) {
    f.Field("bNext", &MenuWin::bNext);
}

void MenuWin::Start() {
    if (bNext) bNext->onClick.AddListener(this, &MenuWin::OnNext);
}

void MenuWin::OnDestroy() {
    if (bNext) bNext->onClick.RemoveListener(this, &MenuWin::OnNext);
    AMenu::OnDestroy();
}

// No level is advanced here, because Game::SetState already did that on entering Win.
void MenuWin::OnNext() {
    SetStateThroughInterstitial(Game::States::Home,
                                "MenuWin: no ads manager; going home without the interstitial gate");
}

TH_REGISTER_TYPE(MenuWin, AMenu)

} // namespace th
