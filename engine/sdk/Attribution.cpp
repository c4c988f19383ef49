#include "engine/sdk/Attribution.h"

#include <utility>

namespace th {
namespace {
PrimaryAttribution* g_primary = nullptr;
SecondaryAttribution* g_secondary = nullptr;
} // namespace

PrimaryAttribution& PrimaryAttribution::Platform() {
    static StandInPrimaryAttribution standIn;
    return g_primary ? *g_primary : standIn;
}

void PrimaryAttribution::SetPlatform(PrimaryAttribution* sdk) {
    g_primary = sdk;
}

void StandInPrimaryAttribution::Start(const std::string& appToken, Environment environment, LogLevel logLevel) {
    started_ = true;
    appToken_ = appToken;
    environment_ = environment;
    logLevel_ = logLevel;
    ++starts_;
}

SecondaryAttribution& SecondaryAttribution::Platform() {
    static StandInSecondaryAttribution standIn;
    return g_secondary ? *g_secondary : standIn;
}

void SecondaryAttribution::SetPlatform(SecondaryAttribution* sdk) {
    g_secondary = sdk;
}

void StandInSecondaryAttribution::GetInstance(const std::string& apiKey) {
    hasInstance_ = true;
    apiKey_ = apiKey;
}

// One request is held at a time: a second one before Pump replaces the first.
void StandInSecondaryAttribution::RequestDeferredDeepLink(DeepLinkCallback answer) {
    pending_ = std::move(answer);
}

void StandInSecondaryAttribution::Pump() {
    if (!pending_) return;
    // The answer may ask for another; take this one out first.
    DeepLinkCallback answer = std::move(pending_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    pending_ = nullptr;
    answer(deepLink);
}

} // namespace th
