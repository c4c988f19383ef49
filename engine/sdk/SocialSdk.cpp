#include "engine/sdk/SocialSdk.h"

namespace th {

namespace {
SocialSdk* g_platform = nullptr;
} // namespace

SocialSdk& SocialSdk::Platform() {
    static StandInSocialSdk standIn;
    return g_platform ? *g_platform : standIn;
}

void SocialSdk::SetPlatform(SocialSdk* sdk) {
    g_platform = sdk;
}

void StandInSocialSdk::Init(const std::string& appId, std::function<void()> onInitComplete,
                            std::function<void(bool)> onVisibility) {
    ++inits_;
    appId_ = appId;
    onVisibility_ = std::move(onVisibility);
    // Set before the callback runs, so onInitComplete can read the result from IsInitialized. An
    // empty id counts as a failed start.
    initialized_ = !failInit && !appId.empty();
    if (onInitComplete) onInitComplete();
}

void StandInSocialSdk::SetGameShown(bool shown) {
    if (onVisibility_) onVisibility_(shown);
}

} // namespace th
