/*
 * Connects the retry button to a request for the Home state, made through AMenu's interstitial
 * helper.
 */
#include "game/core/MenuLose.h"

#include "engine/ui/Selectable.h"

namespace th {

void MenuLose::Reflect(Fields<MenuLose>& f) {
    f.Field("bRetry", &MenuLose::bRetry);
}

void MenuLose::Start() {
    if (bRetry) bRetry->onClick.AddListener(this, &MenuLose::OnRetry);
}

void MenuLose::OnDestroy() {
    if (bRetry) bRetry->onClick.RemoveListener(this, &MenuLose::OnRetry);
    AMenu::OnDestroy();
}

// Retry does not start a play directly: the player lands on the home screen and presses play
// there.
void MenuLose::OnRetry() {
    SetStateThroughInterstitial(Game::States::Home,
                                "MenuLose: no ads manager; going home without the interstitial gate");
}

TH_REGISTER_TYPE(MenuLose, AMenu)

} // namespace th
