/*
 * Keeps the first launch time and the ad counters as stored integers. Awake writes the time only
 * when its key is absent, and GetDiffTimestamp later measures against it. The counters are read,
 * raised by one and stored again.
 */
#include "game/services/QLDataManager.h"

#include <chrono>
#include <limits>

namespace th {

void QLDataManager::Awake() {
    ADataManager::Awake();
    // Records the first launch only.
    if (!HasKey(TIMESTAMP)) SetInt(TIMESTAMP, GetTimestamp());
}

namespace {
int OneMore(int n) {
    return n == std::numeric_limits<int>::max() ? n : n + 1;
}
} // namespace

void QLDataManager::IncrementInterstitialsNb() {
    SetInt(INTERSTITIALS_NB, OneMore(GetInterstitialsNb()));
}

void QLDataManager::IncrementRewardedsNb() {
    SetInt(REWARDEDS_NB, OneMore(GetRewardedsNb()));
}

int QLDataManager::GetTimestamp() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The division drops the part of a second: 1999 ms give 1.
    return static_cast<int>(ms / 1000);
}

// With no stored time the result is the full Unix time, not 0.
int QLDataManager::GetDiffTimestamp() const {
    return GetTimestamp() - GetInt(TIMESTAMP, 0);
}

TH_REGISTER_TYPE(QLDataManager, ADataManager)

} // namespace th
