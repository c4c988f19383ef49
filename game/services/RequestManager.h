#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/Http.h"
#include "game/services/BaseManager.h"

namespace th {

// Talks HTTP to the publisher's back end: builds the addresses with the
// identifying query keys, sends GETs and JSON POSTs, and hands each answer
// back to its caller on the main thread, one per frame.
class RequestManager : public BaseManager {
public:
    // The body of the answer, or none when the request failed.
    using OnComplete = std::function<void(const std::optional<std::string>&)>;

    enum class e_Platforms { None = 0, Ios = 1, Android = 2 };

    // The base addresses of the publisher's games API, production and a local
    // development server (tools/backend), when the configuration's UrlProd
    // and UrlDev are empty.
    static constexpr std::string_view URL_PROD = "https://api.varnic.example/v";
    static constexpr std::string_view URL_DEV = "http://127.0.0.1:8642/v";
    static constexpr int VERSION = 6;
    static constexpr bool DEV_MODE = false;

    // The base address, then VERSION, "/" and `path`. The command line's
    // --backend replaces the production base for the whole process.
    static std::string GetUrlEmptyStatic(std::string_view path, bool prod);
    std::string GetUrlEmpty(std::string_view path) const { return GetUrlEmptyStatic(path, false); }
    // GetUrlEmpty(path) with the identifying query ("?&game_key=..."), then
    // `gets` as it is. Each value is percent-encoded.
    std::string GetUrl(std::string_view path, std::string_view gets = "") const;
    // "&" + key + "=" + the encoded value: for callers building `gets`.
    static std::string QueryPair(std::string_view key, std::string_view value);

    std::string GetGameKey() const;
    std::string GetGameVersion() const;
    std::string GetGameAbTesting() const;
    std::string GetDeviceKey() const;
    std::string GetAdvertisingId() const;
    std::string GetDeviceAdvertisingId() const { return GetAdvertisingId(); }
    int GetPlatform() const { return static_cast<int>(e_Platforms::Android); }
    int GetDevicePlatform() const { return GetPlatform(); }

    void SendGet(const std::string& uri, OnComplete action = nullptr);
    // The body goes as UTF-8 JSON ("Content-Type: application/json").
    void SendPost(const std::string& uri, const std::string& data, OnComplete action = nullptr);

    // "[Varnic - Request]" + message, only when activeLogs is requests exactly.
    void DebugLog(std::string_view message) const;
    // `text` with the values of identifying fields (device key, advertising
    // identifier) masked, in a query or in JSON, for the log.
    static std::string MaskForLog(std::string_view text);

    // Limits of every request sent from here.
    HttpOptions httpOptions;
    // Requests awaiting their completion (only those with a callback).
    std::size_t pendingCount() const { return _requests.size(); }

    static void Reflect(Fields<RequestManager>& f);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Pending {
        std::shared_ptr<HttpRequest> request;
        OnComplete callback;
    };
    bool RequestLogs() const;

    // In sending order; one completion delivered per frame.
    std::vector<Pending> _requests;
    // Http::Completions() at the last look, and whether that look delivered
    // one (so more may be done already).
    std::uint64_t _seenCompletions = 0;
    bool _mayHaveDone = false;
};

} // namespace th
