#pragma once
#include <string>
#include <string_view>

#include "game/persistence/ADataManager.h"

namespace th {

// The services layer's stored data: the player's switches, consent, language
// and lifetime counters. Same key space as the game's data (no prefix,
// version 1).
class QLDataManager : public ADataManager {
public:
    static constexpr std::string_view ADVERTISING_ID = "ADVERTISING_ID";
    static constexpr std::string_view VIBRATION = "VIBRATION";
    static constexpr std::string_view SOUNDEFFECT = "SOUNDEFFECT";
    static constexpr std::string_view SOUNDMUSIC = "SOUNDMUSIC";
    static constexpr std::string_view LANGUAGE = "LANGUAGE";
    static constexpr std::string_view GDPR_ADS = "GDPR_ADS";
    static constexpr std::string_view GDPR_ANALYTICS = "GDPR_ANALYTICS";
    static constexpr std::string_view INTERSTITIALS_NB = "INTERSTITIALS_NB";
    static constexpr std::string_view REWARDEDS_NB = "REWARDEDS_NB";
    static constexpr std::string_view TIMESTAMP = "TIMESTAMP";
    static constexpr int DEFAULT_VIBRATION = 1;
    static constexpr int DEFAULT_SOUNDEFFECT = 1;
    static constexpr int DEFAULT_SOUNDMUSIC = 1;

    QLDataManager() : ADataManager("", 1) {}

    std::string GetAdvertisingId() const { return GetString(ADVERTISING_ID, ""); }
    void SetAdvertisingId(std::string_view id) { SetString(ADVERTISING_ID, id); }

    bool GetVibration() const { return GetInt(VIBRATION, DEFAULT_VIBRATION) == 1; }
    bool GetSoundEffect() const { return GetInt(SOUNDEFFECT, DEFAULT_SOUNDEFFECT) == 1; }
    bool GetSoundMusic() const { return GetInt(SOUNDMUSIC, DEFAULT_SOUNDMUSIC) == 1; }
    void ToggleVibration() { SetInt(VIBRATION, GetVibration() ? 0 : 1); }
    void ToggleSoundEffect() { SetInt(SOUNDEFFECT, GetSoundEffect() ? 0 : 1); }
    void ToggleSoundMusic() { SetInt(SOUNDMUSIC, GetSoundMusic() ? 0 : 1); }

    std::string GetLanguage() const { return GetString(LANGUAGE, "EN"); }
    void SetLanguage(std::string_view language) { SetString(LANGUAGE, language); }
    bool HasLanguage() const { return HasKey(LANGUAGE); }

    // Not granted until the player answers the consent screen.
    bool GetGdprAds() const { return GetBool(GDPR_ADS, false); }
    void SetGdprAds(bool consent) { SetBool(GDPR_ADS, consent); }
    bool GetGdprAnalytics() const { return GetBool(GDPR_ANALYTICS, true); }
    void SetGdprAnalytics(bool analytics) { SetBool(GDPR_ANALYTICS, analytics); }

    int GetInterstitialsNb() const { return GetInt(INTERSTITIALS_NB, 0); }
    // Lifetime counters: they stop at the top of int rather than wrap.
    void IncrementInterstitialsNb();
    int GetRewardedsNb() const { return GetInt(REWARDEDS_NB, 0); }
    void IncrementRewardedsNb();

    // Now, in Unix seconds.
    static int GetTimestamp();
    // Seconds since the first launch (the stored time reads 0 when absent).
    int GetDiffTimestamp() const;

    static void Reflect(Fields<QLDataManager>&) {}

protected:
    void Awake() override;
};

} // namespace th
