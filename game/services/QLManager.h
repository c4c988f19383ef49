#pragma once
#include <string_view>

#include "game/services/ABTestingManager.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/BaseManager.h"
#include "game/services/GdprManager.h"
#include "game/services/I18nManager.h"
#include "game/services/MmpManager.h"
#include "game/services/NoInternetManager.h"
#include "game/services/PushNotificationManager.h"
#include "game/services/QLConfig.h"
#include "game/services/QLDataManager.h"
#include "game/services/RateManager.h"
#include "game/services/RequestManager.h"
#include "game/services/SettingManager.h"
#include "game/services/SocialManager.h"
#include "game/services/SoundManager.h"
#include "game/services/VibrationManager.h"

namespace th {

// Root of the publisher services layer: one object carrying every service
// manager as a child, and the single entry point through which the game
// reports the start and end of a play.
class QLManager : public BaseManager {
public:
    static Ref<QLManager> instance;
    static constexpr std::string_view VERSION = "0.1.0";
    static constexpr std::string_view PLAYER_LAUNCH_COUNT = "QL_PLAYER_LAUNCH_COUNT";
    static constexpr std::string_view PLAYER_GAME_COUNT = "QL_PLAYER_GAME_COUNT";
    // Developer builds keep the configuration's log categories; a store build
    // switches them all off at creation.
    static bool developerBuild;

    Ref<QLConfig> qlConfig;

    // A play is in progress.
    bool HasGameStarted() const { return _hasGameStarted; }

    // The service managers, found among the children at creation; empty when
    // the scene has none. Consent, localisation and sound arrive with their
    // own managers.
    ABTestingManager* abTestingManager() const { return _abTestingManager.Get(); }
    AdsManager* adsManager() const { return _adsManager.Get(); }
    AnalyticsManager* analyticsManager() const { return _analyticsManager.Get(); }
    SocialManager* socialManager() const { return _socialManager.Get(); }
    MmpManager* mmpManager() const { return _mmpManager.Get(); }
    NoInternetManager* noInternetManager() const { return _noInternetManager.Get(); }
    PushNotificationManager* pushNotificationManager() const { return _pushNotificationManager.Get(); }
    RateManager* rateManager() const { return _rateManager.Get(); }
    RequestManager* requestManager() const { return _requestManager.Get(); }
    SettingManager* settingManager() const { return _settingManager.Get(); }
    SoundManager* soundManager() const { return _soundManager.Get(); }
    VibrationManager* vibrationManager() const { return _vibrationManager.Get(); }
    GdprManager* gdprManager() const { return _gdprManager.Get(); }
    I18nManager* i18nManager() const { return _i18nManager.Get(); }
    QLDataManager* dataManager() const { return _dataManager.Get(); }

    // A second start before an end is ignored, and so is an end without a start.
    void OnGameStarted(int level);
    void OnGameFinished(bool levelComplete, float score);

    // What the game reported of a play: the level it started with and, once
    // it ended, how.
    struct Play {
        int level = 0;
        bool finished = false;
        bool levelComplete = false;
        float score = 0;
    };
    // The play in progress, or the last one (level 0 before the first).
    const Play& lastPlay() const { return _lastPlay; }

    bool IsFirstTimeAppLaunched() const { return GetPlayerLaunchCount() == 1; }
    int GetPlayerLaunchCount() const;

    static void Reflect(Fields<QLManager>& f);

protected:
    void Awake() override;

private:
    bool _hasGameStarted = false;
    Play _lastPlay;
    Ref<ABTestingManager> _abTestingManager;
    Ref<AdsManager> _adsManager;
    Ref<AnalyticsManager> _analyticsManager;
    Ref<SocialManager> _socialManager;
    Ref<MmpManager> _mmpManager;
    Ref<NoInternetManager> _noInternetManager;
    Ref<PushNotificationManager> _pushNotificationManager;
    Ref<RateManager> _rateManager;
    Ref<RequestManager> _requestManager;
    Ref<SettingManager> _settingManager;
    Ref<SoundManager> _soundManager;
    Ref<VibrationManager> _vibrationManager;
    Ref<GdprManager> _gdprManager;
    Ref<I18nManager> _i18nManager;
    Ref<QLDataManager> _dataManager;
};

} // namespace th
