/*
 * Runs the game's interstitials, rewarded videos and banner through one ad network, with this
 * manager as its listener. Awake starts the network; OnSdkInitialized then passes the consent on
 * and sets up the formats. A full-screen request stores the caller's action and marks it pending,
 * and the close or failure event loads the next advertisement, resumes the music and runs that
 * action. Ad units, interval and the other managers are reached through QLMANAGER, and a format
 * whose ad unit is empty stays off. Clicks, impressions and revenue go to the analytics.
 */
#include "game/services/AdsManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Browser.h"
#include "engine/scene/SceneObject.h"
#include "game/services/QLManager.h"

namespace th {

namespace {
// A named empty string, because AdUnit returns a reference and must not bind it to a temporary.
const std::string kNoAdUnit;
constexpr float kLoadRetrySeconds = 2.0f;
} // namespace

void AdsManager::Reflect(Fields<AdsManager>& f) {
    f.Field("iInterstitial", &AdsManager::iInterstitial)
        .Field("iLoader", &AdsManager::iLoader)
        .Field("iBanner", &AdsManager::iBanner)
        .Field("rewardedVisible", &AdsManager::_rewardedVisible)
        .Field("interstitialVisible", &AdsManager::_interstitialVisible)
        .Field("_delayInterstitial", &AdsManager::_delayInterstitial)
        .Field("_isEnableInterstitial", &AdsManager::_isEnableInterstitial)
        .Field("_isEnableRewarded", &AdsManager::_isEnableRewarded)
        .Field("_canDisplayInterstitial", &AdsManager::_canDisplayInterstitial)
        .Field("_bannerHide", &AdsManager::_bannerHide)
        .Operation("InitializeInterstitialAds", &AdsManager::InitializeInterstitialAds)
        .Operation("InitializeRewardedAds", &AdsManager::InitializeRewardedAds)
        .Operation("InitAds", &AdsManager::InitAds)
        .Operation("DisplayGDPR", &AdsManager::DisplayGDPR)
        .Operation("ShowMediationDebugger", &AdsManager::ShowMediationDebugger);
}

void AdsManager::SetShown(const Ref<SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// Gives the configured ad unit id, or an empty string when there is no manager or configuration.
// The reference points into the configuration, so it must not be kept beyond the configuration's
// life. A non-empty result also proves that QLMANAGER and its configuration exist, which Awake and
// InitializeInterstitialAds rely on.
const std::string& AdsManager::AdUnit(AdFormat format) const {
    const QLConfig* config = QLMANAGER ? QLMANAGER->qlConfig.Get() : nullptr;
    if (!config) return kNoAdUnit;
    switch (format) {
    case AdFormat::Interstitial:
        return config->AndroidInterstitial;
    case AdFormat::Rewarded:
        return config->AndroidRewarded;
    case AdFormat::Banner:
        return config->AndroidBanner;
    }
    return kNoAdUnit;
}

void AdsManager::Awake() {
    BaseManager::Awake();
    // The overlays are hidden before the early returns below, so they are also hidden in a game
    // without advertisements.
    SetShown(iBanner, false);
    SetShown(iInterstitial, false);
    const QLConfig* config = QLMANAGER ? QLMANAGER->qlConfig.Get() : nullptr;
    if (AdUnit(AdFormat::Interstitial).empty() && AdUnit(AdFormat::Rewarded).empty() &&
        AdUnit(AdFormat::Banner).empty()) {
        QLConfig::LogWarning("[Ads] not init");
        return;
    }
    AdNetwork& network = AdNetwork::Platform();
    if (network.listener()) {
        // A second services object (removing itself) must not take the
        // mediation from the live one.
        Log::Warning("AdsManager: the ad network already has a listener; this manager stays off");
        return;
    }
    // The listener is set before Initialize, so that OnSdkInitialized has a receiver when the
    // network reports its start. The config needs no null check from here on: without one, every
    // ad unit would have been empty and Awake would have returned.
    network.SetListener(this);
    _listening = true;
    if (config->AdNetworkSdkKey.empty()) QLConfig::LogWarning("[Ads] no mediation key (AdNetworkSdkKey)");
    if (config->Logs(QLLogCategories::AdMediation))
        Log::Info("[Ads] starting the mediation with key " + QLConfig::Masked(config->AdNetworkSdkKey));
    network.Initialize(config->AdNetworkSdkKey, QLConfig::deviceKey(), config->Logs(QLLogCategories::AdMediation));
}

AnalyticsManager* AdsManager::analytics() const {
    return QLMANAGER ? QLMANAGER->analyticsManager() : nullptr;
}

void AdsManager::OnDestroy() {
    // Clears the listener only if it is still this object, so destroying a manager that stayed off
    // leaves the live one registered.
    if (_listening && AdNetwork::Platform().listener() == this) AdNetwork::Platform().SetListener(nullptr);
    _listening = false;
    BaseManager::OnDestroy();
}

// Only the manager that registered in Awake pumps the network. The interval may end slightly below
// zero, which the gate accepts: 0.01 seconds left and a frame of 0.016 leave -0.006, and
// IsInterstitial only refuses values above zero.
void AdsManager::Update() {
    if (_listening) AdNetwork::Platform().Pump();
    // The minimum interval runs down in real time while no advertisement shows.
    if (_delayInterstitial > 0 && !IsInterstitialOrRewardedVisible()) _delayInterstitial -= Time::unscaledDeltaTime();
}

void AdsManager::OnSdkInitialized(const AdSdkConfiguration& configuration) {
    // Stored first, because the revenue records take their country code from it. The consent is
    // passed before InitAds, so the first load requests are already made under the player's
    // answer.
    _sdkConfiguration = configuration;
    if (MmpManager* mmp = QLMANAGER ? QLMANAGER->mmpManager() : nullptr) mmp->Init();
    _hasDataPrivacy = configuration.consentDialogApplies;
    PassConsent();
    // The formats can only load once the mediation runs; a game that shows
    // advertisements sets them up as soon as it does.
    InitAds();
}

void AdsManager::ShowMediationDebugger() {
    AdNetwork::Platform().ShowMediationDebugger();
}

// Can be called again without harm: each format returns early once its enable flag is set.
void AdsManager::InitAds() {
    InitializeBanner();
    InitializeInterstitialAds();
    InitializeRewardedAds();
}

// ------------------------------------------------------------------ music

// The music stops while an advertisement is pending or on screen.
void AdsManager::PauseMusic() {
    if (SoundManager* sound = QLMANAGER ? QLMANAGER->soundManager() : nullptr) sound->PauseMusic();
}

// Back only where the configuration and the player's switch allow it.
void AdsManager::ResumeMusic() {
    if (SoundManager* sound = QLMANAGER ? QLMANAGER->soundManager() : nullptr) sound->UnPauseMusic();
}

// ----------------------------------------------------------------- banner

void AdsManager::InitializeBanner() {
    const std::string& unit = AdUnit(AdFormat::Banner);
    if (unit.empty() || _isEnableBanner) return;
    // Must be set before HideBanner is called below, which refuses to work while the flag is
    // false. The banner is created hidden, in step with _bannerHide starting as true.
    _isEnableBanner = true;
    AdNetwork::Platform().CreateBanner(unit);
    AdNetwork::Platform().SetBannerVisible(unit, false);
    if (QLMANAGER && QLMANAGER->qlConfig && QLMANAGER->qlConfig->BannerDisplayOnInit) HideBanner(false);
}

void AdsManager::HideBanner(bool hide) {
    if (!_isEnableBanner) {
        QLConfig::LogWarning("[Ads] not init");
        return;
    }
    _bannerHide = hide;
    AdNetwork::Platform().SetBannerVisible(AdUnit(AdFormat::Banner), !hide);
    SetShown(iBanner, !hide);
}

void AdsManager::DisplayGDPR() {
    if (!_hasDataPrivacy) {
        Browser::OpenURL(std::string(DATA_PRIVACY_URL));
        return;
    }
    // Read before HideBanner(true) changes _bannerHide, so that the callback knows whether to
    // bring the banner back.
    const bool bannerWasShown = _isEnableBanner && !_bannerHide;
    if (bannerWasShown) HideBanner(true);
    // The consent screen may outlive this manager; the Ref lets the callback stop in that case.
    Ref<AdsManager> self(this);
    auto done = [self, bannerWasShown]() {
        if (!self) return;
        self->PassConsent();
        if (bannerWasShown) {
            self->HideBanner(true);
            self->HideBanner(false);
        }
    };
    GdprManager* gdpr = QLMANAGER ? QLMANAGER->gdprManager() : nullptr;
    if (!gdpr) {
        Log::Error("AdsManager: no consent screen; consent passed again as stored");
        // Run directly, since no screen will call it; otherwise the banner hidden above would stay
        // hidden.
        done();
        return;
    }
    gdpr->Show(std::move(done));
}

// Called when the mediation starts and again after the consent screen, so a changed answer reaches
// the network in the same run.
void AdsManager::PassConsent() {
    QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr;
    AdNetwork& network = AdNetwork::Platform();
    // No stored answer, or nowhere to read one: no consent.
    network.SetHasUserConsent(data ? data->GetGdprAds() : false);
    network.SetIsAgeRestrictedUser(false);
}

// ------------------------------------------------------------ interstitials

bool AdsManager::IsInterstitial(bool force) const {
    // False until ShowInterstitial has turned one request down, which is how the first request is
    // refused. `force` does not get past this check; it only skips the interval.
    if (!_canDisplayInterstitial) return false;
    if (!_isEnableInterstitial) return false;
    if (_delayInterstitial > 0 && !force) return false;
    // No interstitial over the rating screen, even when forced.
    if (RateManager* rate = QLMANAGER ? QLMANAGER->rateManager() : nullptr; rate && rate->IsShow()) return false;
    return AdNetwork::Platform().IsReady(AdFormat::Interstitial, AdUnit(AdFormat::Interstitial));
}

bool AdsManager::ShowInterstitial(std::function<void()> action, float delai, bool force) {
    // While one request is pending, a second one takes the refusal path below: its action runs at
    // once and the stored action of the first is not overwritten.
    if (IsInterstitial(force) && !_interstitialPending) {
        // With `delai` -1 there is no overlay and the advertisement shows at once; with 0 the
        // overlay appears and it still shows at once; with 1.5 the overlay stands for 1.5 seconds
        // before ShowInterstitialAfter shows it.
        SetShown(iInterstitial, delai >= 0);
        PauseMusic();
        // The action and the pending flag are set before Show, so they are in place when the
        // network reports a close or a failure.
        aInterstitial = std::move(action);
        _interstitialPending = true;
        if (delai > 0)
            StartRoutine(ShowInterstitialAfter(delai));
        else
            AdNetwork::Platform().Show(AdFormat::Interstitial, AdUnit(AdFormat::Interstitial));
        return true;
    }
    // Any refusal opens the gate for later requests. After the first one, only the remaining
    // checks of IsInterstitial decide.
    _canDisplayInterstitial = true;
    if (action) action();
    return false;
}

// _interstitialPending stays true during the wait, so no other interstitial request can start in
// between.
Routine AdsManager::ShowInterstitialAfter(float seconds) {
    co_await WaitSeconds(seconds);
    AdNetwork::Platform().Show(AdFormat::Interstitial, AdUnit(AdFormat::Interstitial));
}

void AdsManager::InitializeInterstitialAds() {
    const std::string& unit = AdUnit(AdFormat::Interstitial);
    if (unit.empty() || _isEnableInterstitial) return;
    _isEnableInterstitial = true;
    // The interval starts full, so an unforced interstitial must first wait for it to run down
    // after set-up.
    _delayInterstitial = QLMANAGER->qlConfig->InterstitialInterval;
    AdNetwork::Platform().Load(AdFormat::Interstitial, unit);
}

void AdsManager::RunInterstitialAction() {
    _interstitialPending = false;
    // Taken out first: the action may ask for the next advertisement.
    std::function<void()> action = std::move(aInterstitial);
    // A moved-from std::function has an unspecified content, so it is emptied explicitly. This
    // must come before the call: a new request made inside the action stores its own action here,
    // and clearing afterwards would lose it. The pending flag is cleared first for the same
    // reason, or that new request would be refused.
    aInterstitial = nullptr;
    if (action) action();
}

// ---------------------------------------------------------------- rewarded

bool AdsManager::IsRewardBasedVideo() const {
    return _isEnableRewarded && AdNetwork::Platform().IsReady(AdFormat::Rewarded, AdUnit(AdFormat::Rewarded));
}

bool AdsManager::ShowRewarded(std::function<void(bool)> action) {
    if (IsRewardBasedVideo() && !_rewardedPending) {
        aRewarded = std::move(action);
        _rewardedPending = true;
        PauseMusic();
        // Cleared before each video, so a reward earned in the previous one does not count for
        // this one.
        _finishRewarded = false;
        AdNetwork::Platform().Show(AdFormat::Rewarded, AdUnit(AdFormat::Rewarded));
        return true;
    }
    // On refusal the caller gets its answer at once, as not earned, before the function returns
    // false.
    if (action) action(false);
    return false;
}

void AdsManager::InitializeRewardedAds() {
    const std::string& unit = AdUnit(AdFormat::Rewarded);
    if (unit.empty() || _isEnableRewarded) return;
    _isEnableRewarded = true;
    AdNetwork::Platform().Load(AdFormat::Rewarded, unit);
}

void AdsManager::RunRewardedAction(bool earned) {
    _rewardedPending = false;
    std::function<void(bool)> action = std::move(aRewarded);
    aRewarded = nullptr;
    if (action) action(earned);
}

// ---------------------------------------------------------------- events

Routine AdsManager::LoadAfter(AdFormat format, float seconds) {
    // Waits in real time, because game time stands still while another advertisement is on screen.
    co_await WaitRealSeconds(seconds);
    AdNetwork::Platform().Load(format, AdUnit(format));
}

void AdsManager::OnAdLoaded(AdFormat format, const AdInfo&) {
    // Banners are counted when they load, since OnAdDisplayed does nothing for them; the
    // full-screen formats are counted there instead.
    if (format != AdFormat::Banner) return;
    if (AnalyticsManager* a = analytics()) a->BannerShow();
}

void AdsManager::OnAdClicked(AdFormat format, const AdInfo&) {
    AnalyticsManager* a = analytics();
    if (!a) return;
    switch (format) {
    case AdFormat::Interstitial:
        a->InterstitialClick();
        break;
    case AdFormat::Rewarded:
        a->RewardedClick();
        break;
    case AdFormat::Banner:
        a->BannerClick();
        break;
    }
}

AdData AdsManager::OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo) const {
    AdData d;
    d.revenue = static_cast<float>(adInfo.revenue);
    d.country_code = _sdkConfiguration.countryCode;
    d.network_name = adInfo.networkName;
    // The id reported with the impression wins; the configured one fills in when the report has
    // none.
    d.ad_unit_id = adInfo.adUnitId.empty() ? adUnitId : adInfo.adUnitId;
    d.network_placement = adInfo.networkPlacement;
    d.placement = adInfo.placement;
    d.creative_id = adInfo.creativeId;
    return d;
}

void AdsManager::OnAdRevenuePaid(AdFormat format, const AdInfo& info) {
    AnalyticsManager* a = analytics();
    if (!a) return;
    // GetSession opens a session if none is running, so the revenue always has a list to go to.
    // The list is taken by reference, as push_back must change the session itself.
    SessionData& s = a->GetSession();
    std::vector<AdData>& list = format == AdFormat::Interstitial ? s.ads_interstitial
                                : format == AdFormat::Rewarded   ? s.ads_rewarded
                                                                 : s.ads_banner;
    list.push_back(OnAdRevenuePaidEvent(AdUnit(format), info));
}

void AdsManager::OnAdLoadFailed(AdFormat format, const std::string&) {
    if (format == AdFormat::Banner) return;
    // A failed retry comes back here and schedules the next one, so loading goes on every
    // kLoadRetrySeconds until it succeeds. Banners are left out and get no retry from here.
    StartRoutine(LoadAfter(format, kLoadRetrySeconds));
}

void AdsManager::OnAdDisplayed(AdFormat format, const AdInfo&) {
    QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr;
    AnalyticsManager* a = analytics();
    if (format == AdFormat::Interstitial) {
        // Until OnAdHidden clears this flag, Update holds the interstitial interval still and the
        // analytics count frames as advertisement time.
        _interstitialVisible = true;
        TimeScaleOff();
        if (a) a->InterstitialShow();
        if (data) data->IncrementInterstitialsNb();
    } else if (format == AdFormat::Rewarded) {
        _rewardedVisible = true;
        TimeScaleOff();
        if (a) a->RewardedShow();
        if (data) data->IncrementRewardedsNb();
    }
}

void AdsManager::OnAdDisplayFailed(AdFormat format, const AdInfo&) {
    if (format == AdFormat::Banner) return;
    // Loads a replacement whether or not a request is pending. Game time is not touched here,
    // because only OnAdDisplayed stops it.
    AdNetwork::Platform().Load(format, AdUnit(format));
    // The caller was told an advertisement started; it still continues, once.
    if (format == AdFormat::Interstitial && _interstitialPending) {
        ResumeMusic();
        SetShown(iInterstitial, false);
        RunInterstitialAction();
    } else if (format == AdFormat::Rewarded && _rewardedPending) {
        ResumeMusic();
        RunRewardedAction(false);
    }
}

void AdsManager::OnAdHidden(AdFormat format, const AdInfo&) {
    if (format == AdFormat::Interstitial) {
        _interstitialVisible = false;
        // Time, music and overlay are restored before the action runs, so the game continues in
        // its normal state.
        TimeScaleOn();
        AdNetwork::Platform().Load(format, AdUnit(format));
        ResumeMusic();
        SetShown(iInterstitial, false);
        RunInterstitialAction();
        // The interval starts again from its full length after each closed interstitial, forced or
        // not; without a configuration it is 0, which means no waiting.
        _delayInterstitial = QLMANAGER && QLMANAGER->qlConfig ? QLMANAGER->qlConfig->InterstitialInterval : 0;
    } else if (format == AdFormat::Rewarded) {
        _rewardedVisible = false;
        TimeScaleOn();
        AdNetwork::Platform().Load(format, AdUnit(format));
        ResumeMusic();
        RunRewardedAction(_finishRewarded);
    }
}

void AdsManager::OnRewardReceived(const AdInfo&) {
    // Only notes the reward; the caller hears of it when the video closes and OnAdHidden passes
    // this flag on.
    _finishRewarded = true;
}

void AdsManager::TimeScaleOff() {
    // Keeps the scale in force, so a game running at 0.5 returns to 0.5 and not to 1. Calls must
    // alternate with TimeScaleOn: a second call in a row would save 0 as the scale to restore.
    _onDisplayTimeScale = Time::timeScale();
    Time::SetTimeScale(0);
}

void AdsManager::TimeScaleOn() {
    Time::SetTimeScale(_onDisplayTimeScale);
}

TH_REGISTER_TYPE(AdsManager, BaseManager)

} // namespace th
