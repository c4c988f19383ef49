/*
 * Builds the ad addresses and sends them as GET requests through the QLManager's request manager.
 * That manager is looked up on each call, so while there is none GetUrl gives an empty string and
 * the senders do nothing.
 */
#include "game/services/UtilsAds.h"

#include "game/services/Ads.h"
#include "game/services/QLManager.h"

namespace th {
namespace {
RequestManager* Requests() {
    QLManager* m = BaseManager::QLMANAGER.Get();
    return m ? m->requestManager() : nullptr;
}
} // namespace

std::string UtilsAds::GetUrl(std::string_view action) const {
    RequestManager* requests = Requests();
    if (!requests) return {};
    std::string tail;
    if (box_ && box_->ad()) {
        const AdJson& ad = *box_->ad();
        // The key comes from the back end: encoded, it can only ever be a value.
        tail += RequestManager::QueryPair("ads_game_key", ad.game_key);
        // The ids go in unencoded because std::to_string writes no character that a query
        // reserves.
        tail += "&ads_game_id=" + std::to_string(ad.game_id);
        tail += "&ads_device_id=" + std::to_string(ad.device_id);
        tail += "&ads_video_id=" + std::to_string(ad.video_id);
    }
    std::string path = "ads/";
    path += action;
    return requests->GetUrl(path, tail);
}

void UtilsAds::RequestAd(OnAd action) const {
    QLManager* m = BaseManager::QLMANAGER.Get();
    RequestManager* requests = Requests();
    if (!m || !m->qlConfig || m->qlConfig->gameQlId.empty() || !requests) return;
    // The callback holds only the moved `action`, not this object or its box, so either may be
    // gone when the answer arrives.
    requests->SendGet(GetUrl("request"), [action = std::move(action)](const std::optional<std::string>& body) {
        // Calling an empty std::function would throw.
        if (!action) return;
        if (!body) {
            action(std::nullopt);
            return;
        }
        action(JsonToObject<AdJson>(*body));
    });
}

void UtilsAds::DisplayAd() const {
    if (RequestManager* requests = Requests()) requests->SendGet(GetUrl("display"));
}

void UtilsAds::ClickAd() const {
    if (RequestManager* requests = Requests()) requests->SendGet(GetUrl("click"));
}

} // namespace th
