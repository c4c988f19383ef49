#include "game/core/MenuLose.h"

#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "game/core/Game.h"
#include "game/services/QLManager.h"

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

void MenuLose::OnRetry() {
    auto home = [] {
        if (Game* g = GAME.Get()) g->SetState(Game::States::Home);
    };
    AdsManager* ads = QLMANAGER ? QLMANAGER->adsManager() : nullptr;
    if (!ads) {
        Log::Error("MenuLose: no ads manager; going home without the interstitial gate");
        home();
        return;
    }
    ads->ShowInterstitial(home, -1.0f, false);
}

TH_REGISTER_TYPE(MenuLose, AMenu)

} // namespace th
