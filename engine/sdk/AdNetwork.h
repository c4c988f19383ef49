#pragma once
#include <cstdint>
#include <string>
#include <string_view>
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
    // The country the mediation placed the user in ("" before it started).
    virtual std::string CountryCode() const = 0;

    // Delivers the callbacks that are due. Called once per frame.
    virtual void Pump() = 0;

    static AdNetwork& Platform();
    static void SetPlatform(AdNetwork* network);
};

// How the stand-in answers: every load fills, every load fails, or there is
// no mediation at all (it never reports that it started, so no format is set
// up and every request continues at once).
enum class AdFill : std::uint8_t { Fill, Fail, None };

// Stand-in mediation: loads take `loadSeconds`; a shown advertisement offers
// its close button after `showSeconds`, both in real time (game time is
// stopped while an advertisement shows). With `autoClose` it closes itself
// then (tests without a screen); otherwise the player closes it through
// Close(). What it shows is drawn by StandInAdScreen.
class StandInAdNetwork final : public AdNetwork {
public:
    struct Settings {
        float initSeconds = 0;
        float loadSeconds = 0.5f;
        float showSeconds = 2.0f;
        AdFill fill = AdFill::Fill;
        bool autoClose = true;
        bool rewardEarned = true;  // a rewarded video is watched to its end
        bool displayFails = false; // a ready advertisement fails to show
        // The stand-in plays a player in France, where a consent dialog applies.
        bool consentDialogApplies = true;
        std::string countryCode = "FR";
    };
    // "fill", "fail" or "none"; false for anything else.
    static bool ParseFill(std::string_view text, AdFill& fill);

    StandInAdNetwork() : StandInAdNetwork(Settings{}) {}
    explicit StandInAdNetwork(Settings settings);

    Settings& settings() { return settings_; }
    // Forgets everything but the settings, as a new process would.
    void Reset() { *this = StandInAdNetwork(settings_); }
    int shownCount(AdFormat format) const { return shown_[static_cast<int>(format)]; }
    int loadCount(AdFormat format) const { return loads_[static_cast<int>(format)]; }
    bool onScreen() const { return showing_.has; }
    // The format on screen (meaningful while onScreen()).
    AdFormat onScreenFormat() const { return showing_.format; }
    // Real seconds until the advertisement on screen may be closed (0: now).
    float closeIn() const;
    // The player closes the advertisement on screen; false (and nothing
    // happens) before its close button is offered or with none on screen.
    bool Close();
    // The player taps the advertisement (or the banner): a click is reported.
    void Click();
    void ClickBanner();
    bool ageRestricted() const { return ageRestricted_; }
    bool debuggerOpen() const { return debuggerOpen_; }
    void CloseDebugger() { debuggerOpen_ = false; }
    // The debugging screen's text: start, consent, and each format's state.
    std::string DebugReport() const;
    const std::string& sdkKey() const { return sdkKey_; }
    const std::string& userId() const { return userId_; }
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
    void ShowMediationDebugger() override {
        ++debuggerOpened_;
        debuggerOpen_ = true;
    }
    std::string CountryCode() const override { return initialized_ ? settings_.countryCode : std::string(); }
    void Pump() override;

private:
    struct Slot {
        bool has = false;
        AdFormat format = AdFormat::Interstitial;
        std::string adUnitId;
        double at = 0; // real clock value at which it is due
        AdInfo info;   // built when it is asked for, so a frame that delivers it builds nothing
    };
    void Hide();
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
    std::vector<Slot> due_; // scratch of Pump
    AdInfo event_;          // the details handed to the listener
    Slot showing_;
    std::vector<Slot> failedShows_;
    bool displayedSent_ = false;
    std::string banner_;
    bool bannerVisible_ = false;
    bool bannerPaid_ = false;
    bool pendingBannerLoaded_ = false;
    bool debuggerOpen_ = false;
    std::string sdkKey_;
    std::string userId_;
    int shown_[3] = {};
    int loads_[3] = {};
    int debuggerOpened_ = 0;
};

} // namespace th
