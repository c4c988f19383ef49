/*
 * Gives screens their show and hide operations and a shared way to change the game's state after
 * an interstitial.
 */
#include "game/core/AMenu.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "game/services/QLManager.h"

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

void AMenu::SetStateThroughInterstitial(Game::States state, std::string_view noAdsError) {
    // Captures only the target state and looks GAME up when it runs, so it does not depend on this
    // menu still existing after the advertisement.
    auto next = [state] {
        if (Game* g = GAME.Get()) g->SetState(state);
    };
    AdsManager* ads = QLMANAGER ? QLMANAGER->adsManager() : nullptr;
    if (!ads) {
        Log::Error(noAdsError);
        next();
        return;
    }
    ads->ShowInterstitial(next, -1.0f, false);
}

TH_REGISTER_TYPE(AMenu, QLBehaviour)

} // namespace th
