#pragma once
#include <functional>

#include "engine/sdk/AdNetwork.h"
#include "game/services/BaseManager.h"

namespace th {

// The advertising front of the services layer: starts the mediation, gates
// interstitials, and stops game time while an advertisement is on screen.
// Whatever the game asks for, its continuation runs exactly once.
class AdsManager : public BaseManager, private AdNetworkListener {
public:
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

    void TimeScaleOff();
    void TimeScaleOn();
    // Set up one format each (nothing when its ad unit id is empty).
    void InitializeInterstitialAds();
    void InitializeRewardedAds();

    static void Reflect(Fields<AdsManager>& f);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSdkInitialized(const AdSdkConfiguration& configuration) override;
    void OnAdLoadFailed(AdFormat format, const std::string& adUnitId) override;
    void OnAdDisplayed(AdFormat format, const AdInfo& info) override;
    void OnAdDisplayFailed(AdFormat format, const AdInfo& info) override;
    void OnAdHidden(AdFormat format, const AdInfo& info) override;
    void OnRewardReceived(const AdInfo& info) override;

    const std::string& AdUnit(AdFormat format) const;
    void PassConsent();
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
