/*
 * Starts the primary SDK with the token from the configuration and reports its platform name.
 * Events and consent are not overridden here, so they end in the base's empty methods.
 */
#include "game/services/MmpPrimaryManager.h"

#include "engine/core/Log.h"
#include "engine/sdk/Attribution.h"
#include "game/services/QLManager.h"

namespace th {

std::string MmpPrimaryManager::Name() const {
    return std::string(PrimaryAttribution::Platform().Name());
}

void MmpPrimaryManager::Init() {
    QLManager* m = QLMANAGER.Get();
    const std::string token = m && m->qlConfig ? m->qlConfig->MmpPrimaryAppToken : std::string();
    // No configuration and an empty token both end here, with the SDK not started.
    if (token.empty()) {
        QLConfig::LogWarning("[MMP] the primary attribution app token is missing");
        return;
    }
    PrimaryAttribution::Platform().Start(token, PrimaryAttribution::Environment::Production,
                                         PrimaryAttribution::LogLevel::Suppress);
}

TH_REGISTER_TYPE(MmpPrimaryManager, MmpBaseManager)

} // namespace th
