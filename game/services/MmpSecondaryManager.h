#pragma once
#include "engine/sdk/Attribution.h"
#include "game/services/AttributionData.h"
#include "game/services/MmpBaseManager.h"

namespace th {

// The second attribution SDK: connects a session at start and at each
// return to the foreground, forwards events and consent, and fills the
// attribution record from the install's deferred deep link.
class MmpSecondaryManager : public MmpBaseManager {
public:
    void Init() override;
    void SendEvent(const std::string& eventName) override;
    void SetConsent(bool consent) override;
    std::string Name() const override;

    // The record every analytics session carries.
    const AttributionData& attributionData() const { return _attributionData; }
    void DeferredDeeplinkCallback(const SecondaryAttribution::DeepLinkData& data);

    static void Reflect(Fields<MmpSecondaryManager>&) {}

protected:
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    // The SDK's API key: the configuration's MmpSecondaryApiKey.
    std::string ApiKey() const;

    AttributionData _attributionData;
};

} // namespace th
