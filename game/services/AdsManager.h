#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/sdk/AdNetwork.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/BaseManager.h"

namespace th {

// The advertising front of the services layer: starts the mediation, gates
// interstitials, and stops game time while an advertisement is on screen.
// Whatever the game asks for, its continuation runs exactly once.
class AdsManager : public BaseManager, private AdNetworkListener {
public:
    // The publisher's privacy-policy page, opened from the settings screen
    // where no consent dialog applies.
    static constexpr std::string_view DATA_PRIVACY_URL = "https://varnic.example/privacy";

    // Overlay shown while an interstitial is pending, loader, banner backdrop.
    Ref<SceneObject> iInterstitial;
    Ref<SceneObject> iLoader;
    Ref<SceneObject> iBanner;

    // True exactly while an advertisement of that format is on screen.
    bool rewardedVisible() const { return _rewardedVisible; }
    bool interstitialVisible() const { return _interstitialVisible; }
    bool IsInterstitialOrRewardedVisible() const { return _rewardedVisible || _interstitialVisible; }

    // Asks for an interstitial; true when one was started. `action` runs
    // exactly once: at once when none is shown, otherwise once it has closed
    // and game time is restored. `delai` < 0: no overlay and no delay; 0: no
    // delay; > 0: shown after that many game seconds. `force` skips the
    // minimum interval. The first request of a process never shows one.
    bool ShowInterstitial(std::function<void()> action, float delai = -1.0f, bool force = false);
    // The pacing gate.
    bool IsInterstitial(bool force) const;
    // Asks for a rewarded video; `action` gets whether it earned its reward.
    bool ShowRewarded(std::function<void(bool)> action);
    bool IsRewardBasedVideo() const;
    // Hides or shows the banner (a warning while it is not set up).
    void HideBanner(bool hide);
    bool bannerHidden() const { return _bannerHide; }
    // The privacy entry of the settings screen: the consent screen where a
    // consent dialog applies, the privacy page otherwise.
    void DisplayGDPR();

    void TimeScaleOff();
    void TimeScaleOn();
    // Set up one format each (nothing when its ad unit id is empty).
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    // Banner, interstitial and rewarded, in that order. Runs when the
    // mediation reports that it has started.
    void InitAds();
    // The mediation's own debugging screen (a developer's tool).
    void ShowMediationDebugger();
    // The revenue record of one paid impression.
    AdData OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo) const;
    static std::string GetAppTrackingStatus() { return ""; }
    // What the mediation reported at its start.
    const AdSdkConfiguration& sdkConfiguration() const { return _sdkConfiguration; }
    bool hasDataPrivacy() const { return _hasDataPrivacy; }

    static void Reflect(Fields<AdsManager>& f);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSdkInitialized(const AdSdkConfiguration& configuration) override;
    void OnAdLoaded(AdFormat format, const AdInfo& info) override;
    void OnAdLoadFailed(AdFormat format, const std::string& adUnitId) override;
    void OnAdClicked(AdFormat format, const AdInfo& info) override;
    void OnAdRevenuePaid(AdFormat format, const AdInfo& info) override;
    void OnAdDisplayed(AdFormat format, const AdInfo& info) override;
    void OnAdDisplayFailed(AdFormat format, const AdInfo& info) override;
    void OnAdHidden(AdFormat format, const AdInfo& info) override;
    void OnRewardReceived(const AdInfo& info) override;

    const std::string& AdUnit(AdFormat format) const;
    void PassConsent();
    void InitializeBanner();
    void PauseMusic();
    void ResumeMusic();
    AnalyticsManager* analytics() const;
    void RunInterstitialAction();
    void RunRewardedAction(bool earned);
    Routine ShowInterstitialAfter(float seconds);
    Routine LoadAfter(AdFormat format, float seconds);
    static void SetShown(const Ref<SceneObject>& o, bool shown);

    std::function<void(bool)> aRewarded;
    std::function<void()> aInterstitial;
    bool _rewardedVisible = false;
    bool _interstitialVisible = false;
    bool _finishRewarded = false;
    float _delayInterstitial = 0;
    bool _isEnableRewarded = false;
    bool _isEnableInterstitial = false;
    bool _isEnableBanner = false;
    bool _bannerHide = true;
    bool _hasDataPrivacy = false;
    bool _canDisplayInterstitial = false;
    AdSdkConfiguration _sdkConfiguration;
    float _onDisplayTimeScale = 1;
    // Pending interstitial requests whose advertisement has not closed yet.
    bool _interstitialPending = false;
    bool _rewardedPending = false;
    bool _listening = false;
};

} // namespace th
