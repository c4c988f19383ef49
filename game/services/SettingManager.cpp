/*
 * Runs the settings screen: decides which buttons are there, paints the switches and passes taps
 * on to the managers that own the values. Awake shows the switches by configuration and fills the
 * version line; Start adds the language button, hides an empty panel and binds the remaining
 * buttons, so it relies on Awake having run. A tap on a switch first changes the value in the data
 * manager, then UpdateIHM repaints from there, so the screen keeps no copy of its own. OnDestroy
 * undoes the bindings.
 */
#include "game/services/SettingManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/SystemInfo.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdNetwork.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/services/QLManager.h"

namespace th {

namespace {
void SetShown(const Ref<Button>& b, bool shown) {
    if (b) b->object().SetActive(shown);
}
// Reads the button's own active flag, so the answer does not depend on whether its parents are
// active. A missing button counts as not shown.
bool Shown(const Ref<Button>& b) {
    return b && b->object().activeSelf();
}
void Tint(const Ref<Button>& b, bool on) {
    if (!b) return;
    if (Image* image = b->GetComponent<Image>())
        image->SetColor(on ? SettingManager::COLOR_ON : SettingManager::COLOR_OFF);
}
} // namespace

void SettingManager::Reflect(Fields<SettingManager>& f) {
    f.Field("bClose", &SettingManager::bClose)
        .Field("bDataPrivacy", &SettingManager::bDataPrivacy)
        .Field("bSoundEffect", &SettingManager::bSoundEffect)
        .Field("bSoundMusic", &SettingManager::bSoundMusic)
        .Field("bVibration", &SettingManager::bVibration)
        .Field("bLang", &SettingManager::bLang)
        .Field("bVersion", &SettingManager::bVersion)
        .Field("panelBts", &SettingManager::panelBts)
        .Field("tVersion", &SettingManager::tVersion)
        .Field("_versionLastClick", &SettingManager::_versionLastClick)
        .Operation("Show", &SettingManager::Show)
        .Operation("Hide", &SettingManager::Hide)
        .Operation("UpdateIHM", &SettingManager::UpdateIHM);
}

// "1.2" with the sample "B" gives "v1.2  sdk", the services version, then " (B)"; an empty sample
// leaves out the brackets too.
std::string SettingManager::VersionLine(const std::string& appVersion, const std::string& sample) {
    std::string line = "v" + appVersion + "  sdk" + std::string(QLConfig::VERSION);
    if (!sample.empty()) line += " (" + sample + ")";
    return line;
}

void SettingManager::Awake() {
    BaseManager::Awake();
    // Without a configuration the three feature switches are hidden.
    const QLConfig* config = QLMANAGER ? QLMANAGER->qlConfig.Get() : nullptr;
    SetShown(bSoundEffect, config && config->SoundEffect);
    SetShown(bSoundMusic, config && config->SoundMusic);
    SetShown(bVibration, config && config->Vibration);
    // Hidden until Start has seen how many languages there are.
    SetShown(bLang, false);
    if (tVersion) {
        ABTestingManager* ab = QLMANAGER ? QLMANAGER->abTestingManager() : nullptr;
        tVersion->SetText(VersionLine(SystemInfo::Facts().appVersion, ab ? ab->GetPlayerSample() : std::string()));
    }
    // Bound here and not in Start, so OnDestroy removes it without looking at _bound.
    if (bVersion) bVersion->onClick.AddListener(this, &SettingManager::OnVersion);
}

void SettingManager::Start() {
    const I18nManager* i18n = QLMANAGER ? QLMANAGER->i18nManager() : nullptr;
    // With a single language there is nothing to switch to, and the button stays hidden.
    if (i18n && i18n->GetLanguages().size() >= 2) {
        SetShown(bLang, true);
        ShowFlag();
    }
    // Has to come after the language button is settled: the panel goes only when none of the four
    // buttons is shown.
    if (panelBts) panelBts->SetActive(Shown(bSoundEffect) || Shown(bSoundMusic) || Shown(bVibration) || Shown(bLang));
    if (bClose) bClose->onClick.AddListener(this, &SettingManager::Hide);
    if (bDataPrivacy) bDataPrivacy->onClick.AddListener(this, &SettingManager::OnDataPrivacy);
    if (bSoundEffect) bSoundEffect->onClick.AddListener(this, &SettingManager::OnSoundEffect);
    if (bSoundMusic) bSoundMusic->onClick.AddListener(this, &SettingManager::OnSoundMusic);
    if (bVibration) bVibration->onClick.AddListener(this, &SettingManager::OnVibration);
    if (bLang) bLang->onClick.AddListener(this, &SettingManager::OnLang);
    // From here on Show may repaint, and OnDestroy knows there are listeners from Start to remove.
    _bound = true;
    UpdateIHM();
}

void SettingManager::OnDestroy() {
    if (bVersion) bVersion->onClick.RemoveListener(this, &SettingManager::OnVersion);
    // A screen destroyed before its Start never bound these buttons.
    if (_bound) {
        if (bClose) bClose->onClick.RemoveListener(this, &SettingManager::Hide);
        if (bDataPrivacy) bDataPrivacy->onClick.RemoveListener(this, &SettingManager::OnDataPrivacy);
        if (bSoundEffect) bSoundEffect->onClick.RemoveListener(this, &SettingManager::OnSoundEffect);
        if (bSoundMusic) bSoundMusic->onClick.RemoveListener(this, &SettingManager::OnSoundMusic);
        if (bVibration) bVibration->onClick.RemoveListener(this, &SettingManager::OnVibration);
        if (bLang) bLang->onClick.RemoveListener(this, &SettingManager::OnLang);
    }
    BaseManager::OnDestroy();
}

// Before Start has run, _bound is false and the repaint is left out; Start does it as its last
// step.
void SettingManager::Show() {
    object().SetActive(true);
    // Shown again after a change elsewhere (the consent screen, a relaunch
    // of the switches by code): paint what is stored.
    if (_bound) UpdateIHM();
}

// The listeners stay bound while the object is inactive, so opening it again needs no new setup.
void SettingManager::Hide() {
    object().SetActive(false);
}

void SettingManager::UpdateIHM() {
    const QLConfig* config = QLMANAGER ? QLMANAGER->qlConfig.Get() : nullptr;
    const QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr;
    // Without a configuration or data manager the buttons keep the colours they have.
    if (!config || !data) return;
    if (config->SoundEffect) Tint(bSoundEffect, data->GetSoundEffect());
    if (config->SoundMusic) Tint(bSoundMusic, data->GetSoundMusic());
    if (config->Vibration) Tint(bVibration, data->GetVibration());
}

void SettingManager::OnDataPrivacy() {
    // The ads manager owns the privacy entry: the consent screen where a
    // consent dialog applies (it passes the answer on), else the privacy page.
    QLManager* m = QLMANAGER.Get();
    AdsManager* ads = m ? m->adsManager() : nullptr;
    if (!ads) {
        Log::Error("SettingManager: no ads manager to show the privacy choices");
        return;
    }
    ads->DisplayGDPR();
}

// The sound manager needs no call here: it reads the stored switch before starting an effect, so
// the next one already follows the new value.
void SettingManager::OnSoundEffect() {
    if (QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr) data->ToggleSoundEffect();
    UpdateIHM();
}

void SettingManager::OnSoundMusic() {
    if (QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr) data->ToggleSoundMusic();
    // Must follow the toggle, because CheckStartStopMusic reads the stored switch: turned off, it
    // pauses the music source; turned on, it resumes it.
    if (SoundManager* sound = QLMANAGER ? QLMANAGER->soundManager() : nullptr) sound->CheckStartStopMusic();
    UpdateIHM();
}

void SettingManager::OnVibration() {
    if (QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr) data->ToggleVibration();
    if (VibrationManager* v = QLMANAGER ? QLMANAGER->vibrationManager() : nullptr) v->LightImpact(0.03f, "");
    UpdateIHM();
}

void SettingManager::OnLang() {
    if (I18nManager* i18n = QLMANAGER ? QLMANAGER->i18nManager() : nullptr) i18n->NextLanguages();
    // Comes after the change, since the flag is read from the current language.
    ShowFlag();
}

void SettingManager::ShowFlag() {
    const I18nManager* i18n = QLMANAGER ? QLMANAGER->i18nManager() : nullptr;
    if (!bLang || !i18n) return;
    if (Image* image = bLang->GetComponent<Image>()) image->SetSprite(i18n->GetCurrentStrite());
}

// Taps at 10.0 and 10.2 are 0.2 apart, under 0.3, and open the debugger; a tap at 10.6 does not.
// The start value of -1000 keeps the first tap after launch from counting as the second of a pair.
void SettingManager::OnVersion() {
    const float now = Time::time();
    if (now - _versionLastClick < VERSION_DOUBLE_TAP) AdNetwork::Platform().ShowMediationDebugger();
    _versionLastClick = now;
}

TH_REGISTER_TYPE(SettingManager, BaseManager)

} // namespace th
