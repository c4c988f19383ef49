/*
 * Runs the second attribution SDK from the creation of its instance to the answer about the
 * install. Init creates the instance, connects and asks for the deferred deep link; Update pumps
 * the SDK, and the answer goes to DeferredDeeplinkCallback, which fills the record. Events,
 * consent and reconnects are passed on only once the instance exists, so calls made before that
 * have no effect.
 */
#include "game/services/MmpSecondaryManager.h"

#include <algorithm>
#include <cctype>

#include "game/services/QLManager.h"

namespace th {
namespace {

// Compares without regard to case: "True" and "TRUE" count as true, while "1", an empty text and a
// missing key count as false.
bool IsTrue(const SecondaryAttribution::DeepLinkData& data, std::string_view key) {
    const auto it = data.find(key);
    if (it == data.end()) return false;
    std::string lower = it->second;
    // std::tolower is undefined for negative values other than EOF, so each char goes in as
    // unsigned.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true";
}

} // namespace

std::string MmpSecondaryManager::Name() const {
    return std::string(SecondaryAttribution::Platform().Name());
}

std::string MmpSecondaryManager::ApiKey() const {
    QLManager* m = QLMANAGER.Get();
    return m && m->qlConfig ? m->qlConfig->MmpSecondaryApiKey : std::string();
}

void MmpSecondaryManager::Init() {
    SecondaryAttribution& sdk = SecondaryAttribution::Platform();
    // A repeated Init stops here, so it does not connect or request the link a second time.
    if (sdk.HasInstance()) return;
    sdk.GetInstance(ApiKey());
    sdk.Connect();
    Ref<MmpSecondaryManager> self = this;
    // The answer comes later, through Pump, so the Ref is tested before the object is used.
    sdk.RequestDeferredDeepLink([self](const SecondaryAttribution::DeepLinkData& data) {
        if (self) self->DeferredDeeplinkCallback(data);
    });
}

void MmpSecondaryManager::SendEvent(const std::string& eventName) {
    SecondaryAttribution& sdk = SecondaryAttribution::Platform();
    if (sdk.HasInstance()) sdk.SendEvent(eventName);
}

void MmpSecondaryManager::SetConsent(bool consent) {
    SecondaryAttribution& sdk = SecondaryAttribution::Platform();
    if (!sdk.HasInstance()) return;
    if (consent)
        sdk.OptIn();
    else
        sdk.OptOut();
}

void MmpSecondaryManager::Update() {
    // The SDK's answers reach the main thread here.
    SecondaryAttribution::Platform().Pump();
}

void MmpSecondaryManager::OnApplicationPause(bool paused) {
    SecondaryAttribution& sdk = SecondaryAttribution::Platform();
    if (!paused && sdk.HasInstance()) sdk.Connect();
}

void MmpSecondaryManager::DeferredDeeplinkCallback(const SecondaryAttribution::DeepLinkData& data) {
    AttributionData& a = _attributionData;
    a.is_init = true;
    const std::pair<const char*, std::string AttributionData::*> fields[] = {
        {"advertising_id", &AttributionData::advertising_id},
        {"ad_network", &AttributionData::ad_network},
        {"campaign_id", &AttributionData::campaign_id},
        {"campaign_name", &AttributionData::campaign_name},
        {"site_id", &AttributionData::site_id},
        {"referrer", &AttributionData::referrer},
        {"deferred_deeplink_url", &AttributionData::deferred_deeplink_url},
    };
    // A key missing from the answer leaves its field as it was, while the two flags below fall
    // back to false.
    for (const auto& [key, field] : fields)
        if (const auto it = data.find(std::string_view(key)); it != data.end()) a.*field = it->second;
    a.clicked_attribution_link = IsTrue(data, SecondaryAttribution::CLICKED_LINK_KEY);
    a.is_first_session = IsTrue(data, "is_first_session");
}

TH_REGISTER_TYPE(MmpSecondaryManager, MmpBaseManager)

} // namespace th
