#include "game/core/MenuWin.h"

#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "game/core/Game.h"
#include "game/services/QLManager.h"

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

void MenuWin::OnNext() {
    auto home = [] {
        if (Game* g = GAME.Get()) g->SetState(Game::States::Home);
    };
    AdsManager* ads = QLMANAGER ? QLMANAGER->adsManager() : nullptr;
    if (!ads) {
        Log::Error("MenuWin: no ads manager; going home without the interstitial gate");
        home();
        return;
    }
    ads->ShowInterstitial(home, -1.0f, false);
}

TH_REGISTER_TYPE(MenuWin, AMenu)

} // namespace th
