/*
 * Brings up the social SDK from Awake when the configuration has an application id, and reports
 * the activation once the SDK is ready. _isEnable is set before Init, because both callbacks
 * return at once without it. While the SDK hides the game, OnHideUnity holds game time still.
 */
#include "game/services/SocialManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/sdk/SocialSdk.h"
#include "game/services/QLManager.h"

namespace th {

void SocialManager::Reflect(Fields<SocialManager>& f) {
    f.Field("_isEnable", &SocialManager::_isEnable);
}

void SocialManager::Awake() {
    BaseManager::Awake();
    const QLConfig* config = QLMANAGER && QLMANAGER->qlConfig ? QLMANAGER->qlConfig.Get() : nullptr;
    if (!config || config->SocialAppId.empty()) {
        QLConfig::LogWarning("[Social] no SocialAppId: the social SDK stays off");
        return;
    }
    _isEnable = true;
    SocialSdk& sdk = SocialSdk::Platform();
    // An SDK that is already up needs no second Init, so the activation is reported directly.
    if (sdk.IsInitialized()) {
        InitCallback();
        return;
    }
    // The SDK calls back on the main thread; this manager may be gone by then.
    const Ref<SocialManager> self(this);
    sdk.Init(
        config->SocialAppId,
        [self] {
            if (self) self->InitCallback();
        },
        [self](bool isGameShown) {
            if (self) self->OnHideUnity(isGameShown);
        });
}

void SocialManager::InitCallback() {
    if (!_isEnable) return;
    SocialSdk& sdk = SocialSdk::Platform();
    // The callback alone does not prove success, so the state is asked for again.
    if (sdk.IsInitialized())
        sdk.ActivateApp();
    else
        Log::Error("[Social] Failed to Initialize the social SDK");
}

void SocialManager::OnHideUnity(bool isGameShown) {
    if (!_isEnable) return;
    Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

TH_REGISTER_TYPE(SocialManager, BaseManager)

} // namespace th
