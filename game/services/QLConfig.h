#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"

namespace th {

// Log categories of the services layer. A category writes its logs only
// when activeLogs equals its value exactly.
enum class QLLogCategories : std::int32_t { None = 0, Resources = 1, Requests = 2, AdMediation = 4 };

// A notification scheduled by the configuration.
struct Notification {
    std::string key;
    std::string title;
    std::string message;
    int minutes = 0;
    bool repeats = false;
    bool optionAlert = true;
    bool optionSound = true;
    bool optionBadge = true;
    int numberBadge = 0;
    static void Reflect(Fields<Notification>& f);
};

// The services layer's configuration asset ("QLConfigData"), set per game.
class QLConfig : public Asset {
public:
    static constexpr std::string_view VERSION = "1.26.1";
    static constexpr std::string_view ASSET_PATH = "services/QLConfigData";

    std::string gameQlId;
    bool Vibration = false;
    bool VibrationDebugLog = false;
    bool SoundEffect = false;
    bool SoundMusic = false;
    int ABVersion = 1;
    std::string ABForcedSample;
    std::vector<std::string> ABSamples;
    bool ABDebugLog = true;
    bool RateBoxShow = false;
    bool BannerDisplayOnInit = true;
    bool BannerDisplayOnInitEditor = true;
    float InterstitialInterval = 20.0f;
    QLLogCategories activeLogs = QLLogCategories::None;
    std::string Name;
    std::string SocialAppId;
    std::string appleId;
    bool MmpPrimary = true;
    std::string MmpPrimaryAppToken;
    bool MmpSecondary = true;
    // The second attribution SDK's account key (32 upper-case letters and
    // digits): a setting of the build, not a constant of the code.
    std::string MmpSecondaryApiKey;
    std::string AdNetworkAndroidAppId;
    std::string AdNetworkIosAppId;
    std::string IosInterstitial;
    std::string IosRewarded;
    std::string IosBanner;
    std::string AndroidInterstitial;
    std::string AndroidRewarded;
    std::string AndroidBanner;
    // The mediation account key: a setting of the build, not a constant of
    // the code.
    std::string AdNetworkSdkKey;
    bool NotifAuthorizationAlert = true;
    bool NotifAuthorizationBadge = true;
    bool NotifAuthorizationSound = true;
    std::vector<Notification> NotificationsAuto;
    // The publisher's games API: the production base address and a local
    // development server, each ending in "/v" (the API version follows).
    std::string UrlProd;
    std::string UrlDev;

    // The device's unique identifier (stable per device and game, never the
    // machine's raw id). Read-only.
    static std::string deviceKey();
    // The application's package identifier.
    static std::string GetAndroidId();

    // Loads the configuration asset of the application.
    static QLConfig* Create();
    // "[Varnic][CONFIG]" followed by msg, as a warning.
    static void LogWarning(std::string_view msg);
    // A key, token or identifier as a log line may show it: its last four
    // characters behind "****" ("" stays ""; eight characters or fewer are
    // all hidden).
    static std::string Masked(std::string_view secret);
    // Whether `category` writes logs under this configuration.
    bool Logs(QLLogCategories category) const { return activeLogs == category; }

    static void Reflect(Fields<QLConfig>& f);
};

} // namespace th
