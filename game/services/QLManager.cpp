#include "game/services/QLManager.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"

namespace th {

Ref<QLManager> QLManager::instance;
#ifdef NDEBUG
bool QLManager::developerBuild = false;
#else
bool QLManager::developerBuild = true;
#endif

namespace {
// Lifetime counters stop at the top of int rather than wrap.
int CountOneMore(int count) {
    return count == std::numeric_limits<int>::max() ? count : count + 1;
}
} // namespace

void QLManager::Reflect(Fields<QLManager>& f) {
    f.Field("qlConfig", &QLManager::qlConfig).Field("HasGameStarted", &QLManager::_hasGameStarted);
}

void QLManager::Awake() {
    if (instance && instance.Get() != this) {
        // A second copy (a scene loaded again) removes itself; deferred, as
        // the engine is still inside this creation step.
        scene().Destroy(&object());
        return;
    }
    instance = this;
    BaseManager::Awake();
    // There are no scene changes to survive: the object lives as long as
    // the scene that loaded it, one per process. The settings screen waits
    // inactive until it is shown.
    _dataManager = object().GetComponentInChildren<QLDataManager>();
    _abTestingManager = object().GetComponentInChildren<ABTestingManager>();
    _adsManager = object().GetComponentInChildren<AdsManager>();
    _analyticsManager = object().GetComponentInChildren<AnalyticsManager>();
    _socialManager = object().GetComponentInChildren<SocialManager>();
    _mmpManager = object().GetComponentInChildren<MmpManager>();
    _noInternetManager = object().GetComponentInChildren<NoInternetManager>();
    _pushNotificationManager = object().GetComponentInChildren<PushNotificationManager>();
    _rateManager = object().GetComponentInChildren<RateManager>();
    _requestManager = object().GetComponentInChildren<RequestManager>();
    _settingManager = object().GetComponentInChildren<SettingManager>(true);
    _soundManager = object().GetComponentInChildren<SoundManager>();
    _vibrationManager = object().GetComponentInChildren<VibrationManager>();
    _gdprManager = object().GetComponentInChildren<GdprManager>();
    _i18nManager = object().GetComponentInChildren<I18nManager>();
    Prefs::SetInt(PLAYER_LAUNCH_COUNT, CountOneMore(Prefs::GetInt(PLAYER_LAUNCH_COUNT, 0)));
    // A store build writes no category logs, whatever the asset says.
    if (!developerBuild && qlConfig) qlConfig->activeLogs = QLLogCategories::None;
    Log::Info("[Varnic] QLManager : Initialize !");
}

int QLManager::GetPlayerLaunchCount() const {
    return Prefs::GetInt(PLAYER_LAUNCH_COUNT, 0);
}

void QLManager::OnGameStarted(int level) {
    if (_hasGameStarted) return;
    _hasGameStarted = true;
    _lastPlay = Play{level};
    if (AnalyticsManager* analytics = analyticsManager()) analytics->OnGameStarted(level);
    Prefs::SetInt(PLAYER_GAME_COUNT, CountOneMore(Prefs::GetInt(PLAYER_GAME_COUNT, 0)));
}

void QLManager::OnGameFinished(bool levelComplete, float score) {
    if (!_hasGameStarted) return;
    _hasGameStarted = false;
    _lastPlay.finished = true;
    _lastPlay.levelComplete = levelComplete;
    _lastPlay.score = score;
    if (AnalyticsManager* analytics = analyticsManager()) analytics->OnGameFinished(levelComplete, score);
}

TH_REGISTER_TYPE(QLManager, BaseManager)

} // namespace th
