/*
 * Connects the home screen's two buttons while the screen exists and polls connectivity after each
 * frame's updates. Play asks for the Playing state through AMenu's interstitial helper, and
 * settings opens the services layer's settings screen.
 */
#include "game/core/MenuHome.h"

#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "game/core/Game.h"
#include "game/services/QLManager.h"

namespace th {

void MenuHome::Reflect(Fields<MenuHome>& f) {
    f.Field("bPlay", &MenuHome::bPlay).Field("bSetting", &MenuHome::bSetting);
}

void MenuHome::Start() {
    if (bPlay) bPlay->onClick.AddListener(this, &MenuHome::OnPlay);
    if (bSetting) bSetting->onClick.AddListener(this, &MenuHome::OnSetting);
}

void MenuHome::OnDestroy() {
    if (bPlay) bPlay->onClick.RemoveListener(this, &MenuHome::OnPlay);
    if (bSetting) bSetting->onClick.RemoveListener(this, &MenuHome::OnSetting);
    AMenu::OnDestroy();
}

void MenuHome::OnPlay() {
    SetStateThroughInterstitial(Game::States::Playing,
                                "MenuHome: no ads manager; playing without the interstitial gate");
}

void MenuHome::OnSetting() {
    if (SettingManager* s = QLMANAGER ? QLMANAGER->settingManager() : nullptr)
        s->Show();
    else
        Log::Error("MenuHome: no settings manager");
}

void MenuHome::LateUpdate() {
    QLManager* m = QLMANAGER.Get();
    if (!m) return;
    const AdsManager* ads = m->adsManager();
    // While either kind of advertisement is up, the connectivity check is put off to a later
    // frame. With no ads manager nothing can be showing, so the check goes ahead.
    if (ads && (ads->rewardedVisible() || ads->interstitialVisible())) return;
    if (NoInternetManager* n = m->noInternetManager()) n->CheckInternet();
}

TH_REGISTER_TYPE(MenuHome, AMenu)

} // namespace th
