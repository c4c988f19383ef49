/*
 * Sends requests to the back end and gives the answers back frame by frame. GetUrl puts an address
 * together from the configuration, the device facts and the stored identifiers. SendGet and
 * SendPost start the transfer and, when there is a callback, add it to _requests, which Update
 * empties one finished entry at a time. Start asks the platform for the advertising identifier and
 * stores it with the data manager, where GetUrl reads it; OnDestroy cancels what still waits.
 */
#include "game/services/RequestManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/device/SystemInfo.h"
#include "game/services/ABTestingManager.h"
#include "game/services/QLManager.h"
#include "game/services/ServiceLookup.h"

namespace th {
namespace {

// Query keys and JSON members whose values the log never shows in full.
constexpr std::string_view kMaskedQueryKeys[] = {"device_key=", "device_advertising_id="};
// The opening quote is part of the search text, so "advertising_id" does not match inside
// "device_advertising_id".
constexpr std::string_view kMaskedJsonMembers[] = {"\"device_key\":\"", "\"device_advertising_id\":\"",
                                                   "\"advertising_id\":\""};

} // namespace

void RequestManager::Reflect(Fields<RequestManager>&) {}

// The development base needs both DEV_MODE and `prod` false; otherwise the command line's base
// goes before the configured one. Nothing is put between base and version, so a base must end
// where the number belongs: one ending in "/v" with the path "ping" gives "/v6/ping".
std::string RequestManager::GetUrlEmptyStatic(std::string_view path, bool prod) {
    // The configuration holds the deployment's addresses; the constants
    // stand in while it has none.
    const QLManager* m = QLMANAGER.Get();
    const QLConfig* config = m && m->qlConfig ? m->qlConfig.Get() : nullptr;
    std::string url;
    if (DEV_MODE && !prod)
        url = config && !config->UrlDev.empty() ? config->UrlDev : std::string(URL_DEV);
    else if (!Http::BackendOverride().empty())
        url = Http::BackendOverride();
    else
        url = config && !config->UrlProd.empty() ? config->UrlProd : std::string(URL_PROD);
    url += std::to_string(VERSION);
    url += '/';
    url += path;
    return url;
}

// Encoding the value keeps it in one piece: "a&b" goes out as "a%26b" and cannot start a new pair.
// The key is added as it is.
std::string RequestManager::QueryPair(std::string_view key, std::string_view value) {
    std::string out = "&";
    out += key;
    out += '=';
    out += UrlEncode(value);
    return out;
}

std::string RequestManager::GetUrl(std::string_view path, std::string_view gets) const {
    std::string url = GetUrlEmpty(path);
    url += '?';
    url += QueryPair("game_key", GetGameKey());
    url += QueryPair("game_version", GetGameVersion());
    url += QueryPair("game_ab_testing", GetGameAbTesting());
    url += QueryPair("device_platform", std::to_string(GetDevicePlatform()));
    url += QueryPair("device_key", GetDeviceKey());
    url += QueryPair("device_advertising_id", GetAdvertisingId());
    url += gets;
    return url;
}

// Without a configuration this is empty, and GetUrl still sends the key with no value.
std::string RequestManager::GetGameKey() const {
    QLManager* m = QLMANAGER.Get();
    return m && m->qlConfig ? m->qlConfig->gameQlId : std::string();
}

std::string RequestManager::GetGameVersion() const {
    return SystemInfo::Facts().appVersion;
}

std::string RequestManager::GetGameAbTesting() const {
    ABTestingManager* ab = FindServiceManager<ABTestingManager>();
    return ab ? ab->GetPlayerSample() : std::string();
}

std::string RequestManager::GetDeviceKey() const {
    QLManager* m = QLMANAGER.Get();
    return m && m->qlConfig ? m->qlConfig->deviceKey() : std::string();
}

std::string RequestManager::GetAdvertisingId() const {
    QLManager* m = QLMANAGER.Get();
    QLDataManager* data = m ? m->dataManager() : nullptr;
    return data ? data->GetAdvertisingId() : std::string();
}

bool RequestManager::RequestLogs() const {
    QLManager* m = QLMANAGER.Get();
    return m && m->qlConfig && m->qlConfig->activeLogs == QLLogCategories::Requests;
}

void RequestManager::DebugLog(std::string_view message) const {
    if (!RequestLogs()) return;
    Log::Info("[Varnic - Request]" + std::string(message));
}

std::string RequestManager::MaskForLog(std::string_view text) {
    std::string out(text);
    for (const std::string_view key : kMaskedQueryKeys) {
        for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
            // Only a whole key: at the start of the query or after a separator.
            if (at > 0 && out[at - 1] != '&' && out[at - 1] != '?') continue;
            const std::size_t from = at + key.size();
            // The last pair has no '&' after it: find gives npos, and min brings the end back to
            // the length of the text.
            const std::size_t to = std::min(out.find('&', from), out.size());
            const std::string masked = QLConfig::Masked(std::string_view(out).substr(from, to - from));
            // The new value may have another length. `at` lies before the replaced part, so the
            // search can go on from at + 1.
            out.replace(from, to - from, masked);
        }
    }
    for (const std::string_view member : kMaskedJsonMembers) {
        for (std::size_t at = out.find(member); at != std::string::npos; at = out.find(member, at + 1)) {
            const std::size_t from = at + member.size();
            std::size_t to = from;
            // A backslash takes the next character with it, so the escaped quote in ab\"cd does
            // not end the value. A backslash as the last character moves `to` one past the text,
            // which the min below corrects.
            while (to < out.size() && out[to] != '"')
                to += out[to] == '\\' ? 2 : 1;
            to = std::min(to, out.size());
            const std::string masked = QLConfig::Masked(std::string_view(out).substr(from, to - from));
            out.replace(from, to - from, masked);
        }
    }
    return out;
}

void RequestManager::SendGet(const std::string& uri, OnComplete action) {
    auto request = Http::Get(uri, httpOptions);
    // A request without a callback is not kept here: pendingCount leaves it out and OnDestroy does
    // not cancel it.
    if (action) _requests.push_back({std::move(request), std::move(action)});
    if (RequestLogs()) DebugLog("[GET] " + MaskForLog(uri));
}

void RequestManager::SendPost(const std::string& uri, const std::string& data, OnComplete action) {
    auto request = Http::Post(uri, data, "application/json", httpOptions);
    if (action) _requests.push_back({std::move(request), std::move(action)});
    if (RequestLogs()) DebugLog("[POST] " + MaskForLog(uri) + " = " + MaskForLog(data));
}

void RequestManager::Start() {
    // The platform answers later, on the main thread; until then requests
    // carry the stored identifier.
    Ref<RequestManager> self = this;
    SystemInfo::RequestAdvertisingId([self](const std::string& id) {
        // An empty answer leaves the stored identifier as it was.
        if (id.empty() || !self) return;
        QLManager* m = QLMANAGER.Get();
        if (QLDataManager* data = m ? m->dataManager() : nullptr) data->SetAdvertisingId(id);
    });
}

// With three requests done at once, three frames deliver one each. The fourth finds none and
// leaves _mayHaveDone false, and from the fifth on the early return applies until the completion
// count changes.
void RequestManager::Update() {
    SystemInfo::Pump();
    // Nothing ended since the last look and nothing was left over: no
    // request needs looking at, however many are in flight.
    const std::uint64_t completions = Http::Completions();
    if (completions == _seenCompletions && !_mayHaveDone) return;
    // This count was read before the scan, so a completion counted during the scan still shows as
    // a difference next frame.
    _seenCompletions = completions;
    _mayHaveDone = false;
    for (std::size_t i = 0; i < _requests.size(); ++i) {
        if (!_requests[i].request->isDone()) continue;
        // Out of the list before the callback runs: it may send again.
        Pending done = std::move(_requests[i]);
        _requests.erase(_requests.begin() + static_cast<std::ptrdiff_t>(i));
        // Others may have ended too; they go in the next frames.
        _mayHaveDone = true;
        // `done` holds the request and the callback for the whole call, so `r` stays valid even if
        // the callback changes _requests.
        const HttpRequest& r = *done.request;
        if (!r.succeeded()) {
            if (RequestLogs()) DebugLog("[HttpRequest][ERROR] " + MaskForLog(r.url()) + " " + r.error());
            done.callback(std::nullopt);
        } else {
            done.callback(r.body());
        }
        // The callback may have added to _requests, so the scan does not go on with its old index.
        return;
    }
}

void RequestManager::OnDestroy() {
    // Nobody is left to hear these answers.
    for (Pending& p : _requests)
        p.request->Cancel();
    _requests.clear();
    BaseManager::OnDestroy();
}

TH_REGISTER_TYPE(RequestManager, BaseManager)

} // namespace th
