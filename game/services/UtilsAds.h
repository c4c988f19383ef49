#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/net/JsonText.h"
#include "game/services/AdJson.h"

namespace th {

class Ads;

// The cross-promotion box's calls to the back end: asking for an
// advertisement, and reporting its displays and clicks.
class UtilsAds {
public:
    using OnAd = std::function<void(const std::optional<AdJson>&)>;

    // The box whose advertisement the reports name (none: no ad query).
    explicit UtilsAds(const Ads* box = nullptr) : box_(box) {}

    // The address of "ads/" + action, with the held advertisement's keys.
    std::string GetUrl(std::string_view action) const;
    // Asks for an advertisement; `action` gets it, or none when the call or
    // its answer failed. Without a game id nothing is sent and `action` is
    // never called.
    void RequestAd(OnAd action) const;
    void DisplayAd() const;
    void ClickAd() const;

    // {"data": ...} read into T; none, with the reason logged, otherwise.
    template <class T> static std::optional<T> JsonToObject(std::string_view body) {
        nlohmann::ordered_json data;
        std::string error;
        if (!ReadDataReply(body, data, error)) {
            Log::Error("UtilsAds: unreadable answer: " + error);
            return std::nullopt;
        }
        std::optional<T> object = T::FromJson(data, error);
        if (!object) Log::Error("UtilsAds: unreadable advertisement: " + error);
        return object;
    }

private:
    const Ads* box_;
};

} // namespace th
