#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/services/AttributionData.h"
#include "game/services/BaseManager.h"

namespace th {

// One play of a session.
struct GameData {
    int level = 0;
    float score = 0;
    std::string status = "START"; // then "WIN" or "LOSE"
    int playtime = 0;             // milliseconds of game clock
};

// One paid impression.
struct AdData {
    float revenue = 0;
    std::string country_code;
    std::string network_name;
    std::string ad_unit_id;
    std::string network_placement;
    std::string placement;
    std::string creative_id;
};

// One analytics session: from a start or resume to a pause or quit.
struct SessionData {
    std::string key;
    bool is_first = false;
    int nb_start = 0;
    int nb_win = 0;
    int nb_lose = 0;
    int playtime = 0;
    int time_load = 0;
    int time_no_ads = 0;
    int time_ads = 0;
    int fps = 0;
    int fps_no_ads = 0;
    int fps_ads = 0;
    std::string app_tracking_status;
    std::string push_notif_status;
    std::string bundleID;
    std::string mmp;
    std::string mediation;
    std::string installerName;
    // Event name and count, in the order the events first came.
    std::vector<std::pair<std::string, int>> events;
    std::vector<GameData> games;
    std::vector<AdData> ads_interstitial;
    std::vector<AdData> ads_rewarded;
    std::vector<AdData> ads_banner;

    // Appends the JSON object of the session to `out`. `attribution` is the
    // attribution layer's record as it stands (it is shared, so later
    // answers count); none writes an empty one.
    void AppendJson(std::string& out, const AttributionData* attribution) const;
};

// The record posted when a session closes.
struct AppData {
    std::string device_key;
    int device_platform = 2;
    std::string device_advertising_id;
    std::string device_model;
    std::string device_os_version;
    int device_memory_size = 0;
    int device_processor_count = 0;
    int device_processor_frequency = 0;
    std::string device_processor_type;
    std::string game_key;
    std::string game_version;
    std::string game_ab_testing;
    std::string sdk_version;
    std::optional<SessionData> session;

    // Appends the JSON object of the record to `out` (members in this order;
    // a closed session is null).
    void AppendJson(std::string& out, const AttributionData* attribution) const;
};

// Keeps one analytics session at a time, with its plays, ad events, revenue
// and frame-rate figures, and posts it to the back end when it closes.
class AnalyticsManager : public BaseManager {
public:
    static constexpr bool SHOW_DEBUG = false;
    static constexpr int TIME_LOAD_NB = 10;
    // The back end's names of the SDKs in use.
    static constexpr std::string_view MEDIATION_NAME = "STANDIN";

    void OnGameStarted(int level);
    void OnGameFinished(bool win, float score);

    void InterstitialShow() { AddEvent("interstitial_show"); }
    void InterstitialClick() { AddEvent("interstitial_click"); }
    void RewardedShow() { AddEvent("rewarded_show"); }
    void RewardedClick() { AddEvent("rewarded_click"); }
    void BannerShow() { AddEvent("banner_show"); }
    void BannerClick() { AddEvent("banner_click"); }
    // One more of `key` in the session's events (opening a session if none is).
    void AddEvent(std::string_view key);

    // The open session, opened when none is.
    SessionData& GetSession();
    bool HasSession() const { return _appData.session.has_value(); }
    std::string GetAppJson() const;
    std::string GetSessionJson() const;
    // A fresh random GUID: 8-4-4-4-12 lower-case hexadecimal digits.
    static std::string CreateGUIDV4();

    const AppData& appData() const { return _appData; }

    static void Reflect(Fields<AnalyticsManager>& f);

protected:
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void SessionStart();
    void SessionEnd();
    void DebugSession() const;
    bool AdOnScreen() const;
    // The attribution layer's record as it stands, or none.
    const AttributionData* Attribution() const;

    bool _onStart = false;
    AppData _appData;
    // The open play: an index into the session's games.
    std::optional<std::size_t> _gameD;
    float _gamePlaytime = 0;
    float _sessionPlaytime = 0;
    // Real seconds and counts of frames, over the whole process (doubles: a
    // float stops adding a frame's time after a day or so).
    double _timeLoad = 0;
    int _timeNb = 0;
    double _fpsNoAdsTime = 0;
    int _fpsNoAdsNb = 0;
    double _fpsAdsTime = 0;
    int _fpsAdsNb = 0;
    // The body of the last post, reused so posting does not grow it again.
    std::string _body;
};

} // namespace th
