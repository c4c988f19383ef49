/*
 * Gathers the figures of one play session and posts them as JSON when the application pauses or
 * quits. Start fills in the device and game facts and opens a session; started plays, events and
 * paid advertisements are added to it, and open one themselves if none is running. Update sorts
 * frame times into loading, advertisement and play, from which SessionEnd works out the totals and
 * frame rates before it sends the record and drops it. A resume then opens a new session with its
 * own key. The JSON is built in a single string, with Writer placing braces and commas.
 */
#include "game/services/AnalyticsManager.h"

#include <cfenv>
#include <cmath>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/JsonText.h"
#include "game/services/ABTestingManager.h"
#include "game/services/MmpManager.h"
#include "game/services/QLConfig.h"
#include "game/services/QLDataManager.h"
#include "game/services/QLManager.h"
#include "game/services/RequestManager.h"

namespace th {
namespace {

// Nearest integer, halves to even.
int RoundHalfEven(double v) {
    // Converting NaN or infinity to int is undefined behaviour, so both become 0.
    if (!std::isfinite(v)) return 0;
    // nearbyint follows the current rounding mode, which by default sends ties to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// Frames per second, as a whole number. No frames or no time gives 0 instead of a division by
// zero; 90 frames in 1.5 seconds give 60.
int Rate(int frames, double seconds) {
    return frames == 0 || seconds <= 0 ? 0 : RoundHalfEven(frames / seconds);
}

// The cast cuts the fraction off instead of rounding: 1.2345 seconds give 1234.
int Millis(float seconds) {
    return static_cast<int>(seconds * 1000.0f);
}

// Writes one JSON object into a string it does not own: the constructor opens the brace and the
// destructor closes it, so the object ends where the Writer's scope ends. A nested Writer on the
// same string must be gone before the outer one writes its next key. Copying is barred because
// each copy would add a closing brace of its own.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) { out_ += '{'; }
    ~Writer() { out_ += '}'; }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Writes the separating comma, the name and the colon, then returns the string so that the
    // caller can append the value. Exactly one value must follow each call. The first key gets no
    // comma, so a with 1 and b with 2 give {"a":1,"b":2}.
    std::string& Key(std::string_view name) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name; // member names are ours: plain ASCII
        out_ += "\":";
        return out_;
    }
    // A member whose name comes from outside (an event name).
    std::string& EscapedKey(std::string_view name) {
        if (!first_) out_ += ',';
        first_ = false;
        AppendJsonString(out_, name);
        out_ += ':';
        return out_;
    }
    void Str(std::string_view name, std::string_view v) { AppendJsonString(Key(name), v); }
    void Int(std::string_view name, int v) { AppendJsonNumber(Key(name), v); }
    void Num(std::string_view name, float v) { AppendJsonNumber(Key(name), v); }
    void Bool(std::string_view name, bool v) { AppendJsonBool(Key(name), v); }

private:
    std::string& out_;
    bool first_ = true;
};

void AppendAttribution(std::string& out, const AttributionData& a) {
    Writer w(out);
    w.Bool("is_init", a.is_init);
    w.Str("advertising_id", a.advertising_id);
    w.Str("ad_network", a.ad_network);
    w.Str("campaign_id", a.campaign_id);
    w.Str("campaign_name", a.campaign_name);
    w.Str("site_id", a.site_id);
    w.Str("referrer", a.referrer);
    w.Str("deferred_deeplink_url", a.deferred_deeplink_url);
    w.Bool("clicked_attribution_link", a.clicked_attribution_link);
    w.Bool("is_first_session", a.is_first_session);
}

void AppendAds(std::string& out, const std::vector<AdData>& ads) {
    out += '[';
    for (std::size_t i = 0; i < ads.size(); ++i) {
        if (i) out += ',';
        const AdData& a = ads[i];
        // Destroyed at the end of each pass, which closes this object before the next comma or the
        // final bracket is written.
        Writer w(out);
        w.Num("revenue", a.revenue);
        w.Str("country_code", a.country_code);
        w.Str("network_name", a.network_name);
        w.Str("ad_unit_id", a.ad_unit_id);
        w.Str("network_placement", a.network_placement);
        w.Str("placement", a.placement);
        w.Str("creative_id", a.creative_id);
    }
    out += ']';
}

} // namespace

// Appends to `out` without clearing it, so that AppData can nest the session inside its own
// object.
void SessionData::AppendJson(std::string& out, const AttributionData* attribution) const {
    Writer w(out);
    w.Str("key", key);
    w.Bool("is_first", is_first);
    w.Int("nb_start", nb_start);
    w.Int("nb_win", nb_win);
    w.Int("nb_lose", nb_lose);
    w.Int("playtime", playtime);
    w.Int("time_load", time_load);
    w.Int("time_no_ads", time_no_ads);
    w.Int("time_ads", time_ads);
    w.Int("fps", fps);
    w.Int("fps_no_ads", fps_no_ads);
    w.Int("fps_ads", fps_ads);
    w.Str("app_tracking_status", app_tracking_status);
    w.Str("push_notif_status", push_notif_status);
    // Without an attribution SDK the record still has its shape.
    static const AttributionData kNone;
    AppendAttribution(w.Key("attribution"), attribution ? *attribution : kNone);
    w.Str("bundleID", bundleID);
    w.Str("mmp", mmp);
    w.Str("mediation", mediation);
    w.Str("installerName", installerName);
    {
        // The inner block ends this Writer, and with it the events object, before the games key is
        // written.
        Writer counts(w.Key("events"));
        for (const auto& [name, count] : events)
            AppendJsonNumber(counts.EscapedKey(name), count);
    }
    // A reference to the same string as `out`: the array is written in place, and its brackets and
    // commas are set by hand because Writer only handles objects.
    std::string& g = w.Key("games");
    g += '[';
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (i) g += ',';
        Writer play(g);
        play.Int("level", games[i].level);
        play.Num("score", games[i].score);
        play.Str("status", games[i].status);
        play.Int("playtime", games[i].playtime);
    }
    g += ']';
    AppendAds(w.Key("ads_interstitial"), ads_interstitial);
    AppendAds(w.Key("ads_rewarded"), ads_rewarded);
    AppendAds(w.Key("ads_banner"), ads_banner);
}

void AppData::AppendJson(std::string& out, const AttributionData* attribution) const {
    Writer w(out);
    w.Str("device_key", device_key);
    w.Int("device_platform", device_platform);
    w.Str("device_advertising_id", device_advertising_id);
    w.Str("device_model", device_model);
    w.Str("device_os_version", device_os_version);
    w.Int("device_memory_size", device_memory_size);
    w.Int("device_processor_count", device_processor_count);
    w.Int("device_processor_frequency", device_processor_frequency);
    w.Str("device_processor_type", device_processor_type);
    w.Str("game_key", game_key);
    w.Str("game_version", game_version);
    w.Str("game_ab_testing", game_ab_testing);
    w.Str("sdk_version", sdk_version);
    // The key is written in either case, so a record without a session still has the member, as
    // null.
    std::string& o = w.Key("session");
    if (session)
        session->AppendJson(o, attribution);
    else
        o += "null";
}

void AnalyticsManager::Reflect(Fields<AnalyticsManager>& f) {
    f.Field("_onStart", &AnalyticsManager::_onStart)
        .Field("_timeLoad", &AnalyticsManager::_timeLoad)
        .Field("_timeNb", &AnalyticsManager::_timeNb)
        .Field("_fpsNoAdsTime", &AnalyticsManager::_fpsNoAdsTime)
        .Field("_fpsNoAdsNb", &AnalyticsManager::_fpsNoAdsNb)
        .Field("_fpsAdsTime", &AnalyticsManager::_fpsAdsTime)
        .Field("_fpsAdsNb", &AnalyticsManager::_fpsAdsNb);
}

std::string AnalyticsManager::CreateGUIDV4() {
    // Not the engine's seeded generator: every launch must get new keys.
    static thread_local std::mt19937_64 engine{[] {
        std::random_device device;
        std::seed_seq seq{device(), device(), device(), device()};
        return std::mt19937_64(seq);
    }()};
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 8) {
        // One 64-bit draw fills eight bytes, lowest byte first, so two draws fill all sixteen.
        const std::uint64_t v = engine();
        for (int k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Keeps the low six bits and sets the top two to binary 10: 0xFF becomes 0xBF, so this byte's
    // first digit is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

void AnalyticsManager::Start() {
    const SystemFacts& facts = SystemInfo::Facts();
    QLManager* m = QLMANAGER.Get();
    QLConfig* config = m && m->qlConfig ? m->qlConfig.Get() : nullptr;
    RequestManager* requests = m ? m->requestManager() : nullptr;
    _appData.device_key = config ? config->deviceKey() : std::string();
    _appData.device_platform = static_cast<int>(RequestManager::e_Platforms::Android);
    _appData.device_advertising_id = requests ? requests->GetAdvertisingId() : std::string();
    _appData.device_model = facts.deviceModel;
    _appData.device_os_version = facts.osVersion;
    _appData.device_memory_size = facts.memoryMb;
    _appData.device_processor_count = facts.processorCount;
    _appData.device_processor_frequency = facts.processorFrequencyMhz;
    _appData.device_processor_type = facts.processorType;
    _appData.game_key = config ? config->gameQlId : std::string();
    _appData.game_version = facts.appVersion;
    ABTestingManager* ab = m ? m->abTestingManager() : nullptr;
    _appData.game_ab_testing = ab ? ab->GetPlayerSample() : std::string();
    _appData.sdk_version = QLConfig::VERSION;
    SessionStart();
    // Set last, so that OnApplicationPause does nothing until the device and game facts are filled
    // in.
    _onStart = true;
}

void AnalyticsManager::SessionStart() {
    // A report may have opened a session before Start ran; that one is kept with what it already
    // holds.
    if (!HasSession()) GetSession();
    DebugSession();
}

// Returns the running session, or opens one with a new key and takes the current time as the start
// of its playtime. The reference is only good until SessionEnd resets the session, so callers
// should fetch it afresh and not store it.
SessionData& AnalyticsManager::GetSession() {
    if (_appData.session) return *_appData.session;
    SessionData& s = _appData.session.emplace();
    s.key = CreateGUIDV4();
    _sessionPlaytime = Time::time();
    QLManager* m = QLMANAGER.Get();
    QLConfig* config = m && m->qlConfig ? m->qlConfig.Get() : nullptr;
    MmpManager* mmp = m ? m->mmpManager() : nullptr;
    s.bundleID = config ? config->GetAndroidId() : SystemInfo::Facts().packageId;
    s.mmp = mmp ? mmp->GetMmpName() : std::string();
    s.mediation = MEDIATION_NAME;
    s.installerName = SystemInfo::Facts().installerName;
    return s;
}

const AttributionData* AnalyticsManager::Attribution() const {
    QLManager* m = QLMANAGER.Get();
    MmpManager* mmp = m ? m->mmpManager() : nullptr;
    return mmp ? mmp->GetAttributionData() : nullptr;
}

std::string AnalyticsManager::GetAppJson() const {
    std::string out;
    _appData.AppendJson(out, Attribution());
    return out;
}

std::string AnalyticsManager::GetSessionJson() const {
    if (!_appData.session) return "null";
    std::string out;
    _appData.session->AppendJson(out, Attribution());
    return out;
}

void AnalyticsManager::OnApplicationPause(bool paused) {
    if (!_onStart) return;
    if (paused)
        SessionEnd();
    else
        SessionStart();
}

void AnalyticsManager::OnApplicationQuit() {
    BaseManager::OnApplicationQuit();
    SessionEnd();
}

// Completes, sends and drops the session. With none open it returns at once, so a quit that
// follows a pause does not post the same session twice.
void AnalyticsManager::SessionEnd() {
    if (!_appData.session) return;
    QLManager* m = QLMANAGER.Get();
    RequestManager* requests = m ? m->requestManager() : nullptr;
    SessionData& s = *_appData.session;
    const float now = Time::time();
    // Read again at the end of the session, so an identifier that arrived or changed after Start
    // is the one sent.
    if (requests) _appData.device_advertising_id = requests->GetAdvertisingId();
    s.is_first = m && m->IsFirstTimeAppLaunched();
    s.playtime = Millis(now - _sessionPlaytime);
    s.time_load = RoundHalfEven(_timeLoad);
    s.time_ads = RoundHalfEven(_fpsAdsTime);
    s.time_no_ads = RoundHalfEven(_fpsNoAdsTime);
    // All frames over all time, not the mean of the two rates: 60 frames in 1 second and 60 in 2
    // seconds give 40, where the mean would be 45.
    s.fps = Rate(_fpsAdsNb + _fpsNoAdsNb, _fpsAdsTime + _fpsNoAdsTime);
    s.fps_ads = Rate(_fpsAdsNb, _fpsAdsTime);
    s.fps_no_ads = Rate(_fpsNoAdsNb, _fpsNoAdsTime);
    s.app_tracking_status = "";
    PushNotificationManager* push = m ? m->pushNotificationManager() : nullptr;
    s.push_notif_status = push ? push->GetStatus() : std::string();
    // A play still open is posted as it stands, with its time so far.
    if (_gameD) s.games[*_gameD].playtime = Millis(now - _gamePlaytime);
    // A player who declined analytics on the consent screen sends none: the
    // session is closed as usual but never leaves the device.
    QLDataManager* data = m ? m->dataManager() : nullptr;
    if (data && !data->GetGdprAnalytics()) {
        Log::Info("Analytics: the player declined analytics; the session is not sent");
    } else {
        // AppendJson only appends, so the previous session's text must be cleared first.
        _body.clear();
        _appData.AppendJson(_body, Attribution());
        if (requests) requests->SendPost(requests->GetUrlEmpty("analytics/session"), _body);
    }
    // The two are reset together, because _gameD is an index into this session's games and would
    // point into the wrong list in the next one.
    _appData.session.reset();
    _gameD.reset();
}

void AnalyticsManager::Update() {
    const double dt = Time::unscaledDeltaTime();
    // The first TIME_LOAD_NB frames count as loading time only and stay out of both frame rates,
    // so slow start-up frames do not pull them down.
    if (_timeNb < TIME_LOAD_NB) {
        _timeLoad += dt;
        ++_timeNb;
    } else if (AdOnScreen()) {
        _fpsAdsTime += dt;
        ++_fpsAdsNb;
    } else {
        _fpsNoAdsTime += dt;
        ++_fpsNoAdsNb;
    }
}

bool AnalyticsManager::AdOnScreen() const {
    QLManager* m = QLMANAGER.Get();
    AdsManager* ads = m ? m->adsManager() : nullptr;
    return ads && ads->IsInterstitialOrRewardedVisible();
}

void AnalyticsManager::OnGameStarted(int level) {
    const float now = Time::time();
    SessionData& s = GetSession();
    // A play still open when the next one starts gets its time so far and keeps the status START.
    if (_gameD) s.games[*_gameD].playtime = Millis(now - _gamePlaytime);
    GameData& g = s.games.emplace_back();
    g.level = level;
    g.status = "START";
    _gamePlaytime = now;
    // An index and not a pointer, because the vector may move its elements when another play is
    // added.
    _gameD = s.games.size() - 1;
    ++s.nb_start;
    DebugSession();
}

void AnalyticsManager::OnGameFinished(bool win, float score) {
    // A finish without an open play is ignored. This includes a play whose session was posted on a
    // pause: it went out as START, and its later result is not added to the new session.
    if (!_gameD || !_appData.session) return;
    SessionData& s = *_appData.session;
    GameData& g = s.games[*_gameD];
    g.score = score;
    g.playtime = Millis(Time::time() - _gamePlaytime);
    // nb_start therefore counts the plays without a result: two starts followed by one win leave
    // nb_start at 1 and nb_win at 1.
    --s.nb_start;
    if (win) {
        g.status = "WIN";
        ++s.nb_win;
    } else {
        g.status = "LOSE";
        ++s.nb_lose;
    }
    _gameD.reset();
    DebugSession();
}

void AnalyticsManager::AddEvent(std::string_view key) {
    SessionData& s = GetSession();
    bool found = false;
    // Bound by reference, so that the increment reaches the stored count. Searching first keeps
    // each name unique, which the JSON object needs, and new names are added in order of first
    // use: a, b, a gives a 2 and b 1.
    for (auto& [name, count] : s.events) {
        if (name == key) {
            ++count;
            found = true;
            break;
        }
    }
    if (!found) s.events.emplace_back(std::string(key), 1);
    DebugSession();
}

void AnalyticsManager::DebugSession() const {
    // Decided at compile time, so with SHOW_DEBUG off the session's JSON is not even built on
    // these frequent calls.
    if constexpr (SHOW_DEBUG) Log::Debug("DebugSession " + GetSessionJson());
}

TH_REGISTER_TYPE(AnalyticsManager, BaseManager)

} // namespace th
