#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace th {

enum class AdFormat : std::uint8_t { Interstitial, Rewarded, Banner };

// What the mediation reports about one impression.
struct AdInfo {
    std::string adUnitId;
    std::string networkName;
    std::string networkPlacement;
    std::string placement;
    std::string creativeId;
    double revenue = 0;
};

// What the mediation reports once it has started.
struct AdSdkConfiguration {
    bool consentDialogApplies = false;
    std::string countryCode;
};

// Callbacks of the mediation, delivered on the main thread from Pump.
class AdNetworkListener {
public:
    virtual ~AdNetworkListener() = default;
    virtual void OnSdkInitialized(const AdSdkConfiguration&) {}
    virtual void OnAdLoaded(AdFormat, const AdInfo&) {}
    virtual void OnAdLoadFailed(AdFormat, const std::string& /*adUnitId*/) {}
    virtual void OnAdDisplayed(AdFormat, const AdInfo&) {}
    virtual void OnAdDisplayFailed(AdFormat, const AdInfo&) {}
    virtual void OnAdClicked(AdFormat, const AdInfo&) {}
    virtual void OnAdRevenuePaid(AdFormat, const AdInfo&) {}
    virtual void OnAdHidden(AdFormat, const AdInfo&) {}
    virtual void OnRewardReceived(const AdInfo&) {}
};

// The ad mediation SDK, as the services layer uses it. A phone build wraps the
// vendor's SDK behind this; desktop and headless runs use the stand-in below.
class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    // One listener; whoever set it clears it again.
    virtual void SetListener(AdNetworkListener* listener) = 0;
    virtual AdNetworkListener* listener() const = 0;
    virtual void Initialize(const std::string& sdkKey, const std::string& userId, bool verboseLogging) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual void SetIsAgeRestrictedUser(bool restricted) = 0;

    virtual void Load(AdFormat format, const std::string& adUnitId) = 0;
    virtual bool IsReady(AdFormat format, const std::string& adUnitId) const = 0;
    virtual void Show(AdFormat format, const std::string& adUnitId) = 0;
    // Banners are created once and then shown or hidden.
    virtual void CreateBanner(const std::string& adUnitId) = 0;
    virtual void SetBannerVisible(const std::string& adUnitId, bool visible) = 0;
    virtual void ShowMediationDebugger() = 0;

    // Delivers the callbacks that are due. Called once per frame.
    virtual void Pump() = 0;

    static AdNetwork& Platform();
    static void SetPlatform(AdNetwork* network);
};

// Stand-in mediation: loads take `loadSeconds`, a shown advertisement stays on
// screen for `showSeconds`, both in real time (game time is stopped while an
// advertisement shows). Nothing is drawn; tests read what happened.
class StandInAdNetwork final : public AdNetwork {
public:
    struct Settings {
        float initSeconds = 0;
        float loadSeconds = 0.5f;
        float showSeconds = 2.0f;
        bool fill = true;          // false: every load fails
        bool rewardEarned = true;  // a rewarded video is watched to its end
        bool displayFails = false; // a ready advertisement fails to show
        bool consentDialogApplies = false;
        std::string countryCode = "FR";
    };

    StandInAdNetwork() = default;
    explicit StandInAdNetwork(Settings settings) : settings_(std::move(settings)) {}

    Settings& settings() { return settings_; }
    int shownCount(AdFormat format) const { return shown_[static_cast<int>(format)]; }
    int loadCount(AdFormat format) const { return loads_[static_cast<int>(format)]; }
    bool onScreen() const { return showing_.has; }
    bool consent() const { return consent_; }
    bool bannerVisible() const { return bannerVisible_; }
    int debuggerOpened() const { return debuggerOpened_; }

    void SetListener(AdNetworkListener* listener) override { listener_ = listener; }
    AdNetworkListener* listener() const override { return listener_; }
    void Initialize(const std::string& sdkKey, const std::string& userId, bool verboseLogging) override;
    bool IsInitialized() const override { return initialized_; }
    void SetHasUserConsent(bool consent) override { consent_ = consent; }
    void SetIsAgeRestrictedUser(bool restricted) override { ageRestricted_ = restricted; }
    void Load(AdFormat format, const std::string& adUnitId) override;
    bool IsReady(AdFormat format, const std::string& adUnitId) const override;
    void Show(AdFormat format, const std::string& adUnitId) override;
    void CreateBanner(const std::string& adUnitId) override;
    void SetBannerVisible(const std::string& adUnitId, bool visible) override;
    void ShowMediationDebugger() override { ++debuggerOpened_; }
    void Pump() override;

private:
    struct Slot {
        bool has = false;
        AdFormat format = AdFormat::Interstitial;
        std::string adUnitId;
        double at = 0; // real clock value at which it is due
    };
    AdInfo Info(AdFormat format, const std::string& adUnitId) const;
    static double Now();

    Settings settings_;
    AdNetworkListener* listener_ = nullptr;
    bool initialized_ = false;
    bool initPending_ = false;
    double initAt_ = 0;
    bool consent_ = false;
    bool ageRestricted_ = false;
    std::vector<Slot> loading_;
    std::vector<Slot> ready_;
    Slot showing_;
    std::vector<Slot> failedShows_;
    bool displayedSent_ = false;
    std::string banner_;
    bool bannerVisible_ = false;
    int shown_[3] = {};
    int loads_[3] = {};
    int debuggerOpened_ = 0;
};

} // namespace th
