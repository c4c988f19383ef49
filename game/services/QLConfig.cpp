/*
 * Lists the configuration's fields for reflection and offers small helpers around the asset.
 * Create loads the asset from its fixed path. The other helpers are static and read no
 * configuration value: the device key is derived from the package identifier, and log text is
 * masked or prefixed.
 */
#include "game/services/QLConfig.h"

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/device/SystemInfo.h"

namespace th {

// The quoted names stand apart from the members: renaming a member does not change its name here,
// and a new member stays unknown to reflection until it is added.
void Notification::Reflect(Fields<Notification>& f) {
    f.Field("key", &Notification::key)
        .Field("title", &Notification::title)
        .Field("message", &Notification::message)
        .Field("minutes", &Notification::minutes)
        .Field("repeats", &Notification::repeats)
        .Field("optionAlert", &Notification::optionAlert)
        .Field("optionSound", &Notification::optionSound)
        .Field("optionBadge", &Notification::optionBadge)
        .Field("numberBadge", &Notification::numberBadge);
}

void QLConfig::Reflect(Fields<QLConfig>& f) {
    // Pairs each category with a text name; a new category needs its own entry here to have one.
    f.Enum<QLLogCategories>({{"None", QLLogCategories::None},
                             {"Resources", QLLogCategories::Resources},
                             {"Requests", QLLogCategories::Requests},
                             {"AdMediation", QLLogCategories::AdMediation}});
    f.Field("gameQlId", &QLConfig::gameQlId)
        .Field("Vibration", &QLConfig::Vibration)
        .Field("VibrationDebugLog", &QLConfig::VibrationDebugLog)
        .Field("SoundEffect", &QLConfig::SoundEffect)
        .Field("SoundMusic", &QLConfig::SoundMusic)
        .Field("ABVersion", &QLConfig::ABVersion)
        .Field("ABForcedSample", &QLConfig::ABForcedSample)
        .Field("ABSamples", &QLConfig::ABSamples)
        .Field("ABDebugLog", &QLConfig::ABDebugLog)
        .Field("RateBoxShow", &QLConfig::RateBoxShow)
        .Field("BannerDisplayOnInit", &QLConfig::BannerDisplayOnInit)
        .Field("BannerDisplayOnInitEditor", &QLConfig::BannerDisplayOnInitEditor)
        .Field("InterstitialInterval", &QLConfig::InterstitialInterval)
        .Field("activeLogs", &QLConfig::activeLogs)
        .Field("Name", &QLConfig::Name)
        .Field("SocialAppId", &QLConfig::SocialAppId)
        .Field("appleId", &QLConfig::appleId)
        .Field("MmpPrimary", &QLConfig::MmpPrimary)
        .Field("MmpPrimaryAppToken", &QLConfig::MmpPrimaryAppToken)
        .Field("MmpSecondary", &QLConfig::MmpSecondary)
        .Field("MmpSecondaryApiKey", &QLConfig::MmpSecondaryApiKey)
        .Field("AdNetworkAndroidAppId", &QLConfig::AdNetworkAndroidAppId)
        .Field("AdNetworkIosAppId", &QLConfig::AdNetworkIosAppId)
        .Field("IosInterstitial", &QLConfig::IosInterstitial)
        .Field("IosRewarded", &QLConfig::IosRewarded)
        .Field("IosBanner", &QLConfig::IosBanner)
        .Field("AndroidInterstitial", &QLConfig::AndroidInterstitial)
        .Field("AndroidRewarded", &QLConfig::AndroidRewarded)
        .Field("AndroidBanner", &QLConfig::AndroidBanner)
        .Field("AdNetworkSdkKey", &QLConfig::AdNetworkSdkKey)
        .Field("NotifAuthorizationAlert", &QLConfig::NotifAuthorizationAlert)
        .Field("NotifAuthorizationBadge", &QLConfig::NotifAuthorizationBadge)
        .Field("NotifAuthorizationSound", &QLConfig::NotifAuthorizationSound)
        .Field("NotificationsAuto", &QLConfig::NotificationsAuto)
        .Field("UrlProd", &QLConfig::UrlProd)
        .Field("UrlDev", &QLConfig::UrlDev);
}

QLConfig* QLConfig::Create() {
    return Assets::Load<QLConfig>(ASSET_PATH);
}

// The package identifier goes in as input, which ties the key to the game as well as to the
// device.
std::string QLConfig::deviceKey() {
    return DeviceIdentity::UniqueIdentifier(GetAndroidId());
}

// This is the application's package identifier, not an id of the device.
std::string QLConfig::GetAndroidId() {
    return SystemInfo::Facts().packageId;
}

std::string QLConfig::Masked(std::string_view secret) {
    // An empty result lets a log line tell a missing value from a hidden one.
    if (secret.empty()) return {};
    // Showing four of eight characters would give away half of the secret, so short ones are
    // hidden whole.
    if (secret.size() <= 8) return "****";
    // At least nine characters are left here, so the subtraction cannot wrap. "ABCDEF123456" has
    // 12, the slice starts at 8 and the result is "****3456". The mask is four stars whatever the
    // length, so the length does not show.
    return "****" + std::string(secret.substr(secret.size() - 4));
}

// No space is added after the prefix, so a message that opens with its own tag, such as "[MMP]",
// follows on directly.
void QLConfig::LogWarning(std::string_view msg) {
    Log::Warning("[Varnic][CONFIG]" + std::string(msg));
}

TH_REGISTER_TYPE(QLConfig, void)

} // namespace th
