#include "engine/sdk/RatePrompt.h"

#include "engine/core/Time.h"

namespace th {

namespace {
RatePrompt* g_platform = nullptr;
} // namespace

RatePrompt& RatePrompt::Platform() {
    static StandInRatePrompt standIn;
    return g_platform ? *g_platform : standIn;
}

void RatePrompt::SetPlatform(RatePrompt* prompt) {
    g_platform = prompt;
}

void StandInRatePrompt::SetStoreIds(const std::string& appleId, const std::string& androidPackage) {
    appleId_ = appleId;
    androidPackage_ = androidPackage;
    hasIds_ = true;
}

// A forced request skips the pacing and does not use up the unforced allowance.
bool StandInRatePrompt::Show(bool force) {
    if (!force) {
        if (IsShowing() || !hasIds_ || unforcedShown_ >= maxUnforced) return false;
        ++unforcedShown_;
    }
    ++shown_;
    until_ = static_cast<double>(Time::unscaledTime()) + showSeconds;
    return true;
}

bool StandInRatePrompt::IsShowing() const {
    // A negative until_ means no prompt is up.
    return until_ >= 0 && static_cast<double>(Time::unscaledTime()) < until_;
}

} // namespace th
