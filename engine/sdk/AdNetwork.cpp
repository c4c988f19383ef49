#include "engine/sdk/AdNetwork.h"

#include <algorithm>
#include <utility>

#include "engine/core/Time.h"

namespace th {
namespace {
AdNetwork* g_platform = nullptr;
} // namespace

AdNetwork& AdNetwork::Platform() {
    static StandInAdNetwork standIn;
    return g_platform ? *g_platform : standIn;
}

void AdNetwork::SetPlatform(AdNetwork* network) {
    g_platform = network;
}

double StandInAdNetwork::Now() {
    return static_cast<double>(Time::unscaledTime());
}

AdInfo StandInAdNetwork::Info(AdFormat format, const std::string& adUnitId) const {
    AdInfo info;
    info.adUnitId = adUnitId;
    info.networkName = "StandIn";
    info.networkPlacement = format == AdFormat::Rewarded ? "rewarded" : format == AdFormat::Banner ? "banner" : "inter";
    info.creativeId = "standin-" + std::to_string(shown_[static_cast<int>(format)]);
    info.revenue = 0.001;
    return info;
}

void StandInAdNetwork::Initialize(const std::string&, const std::string&, bool) {
    if (initialized_ || initPending_) return;
    initPending_ = true;
    initAt_ = Now() + settings_.initSeconds;
}

void StandInAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
    ++loads_[static_cast<int>(format)];
    loading_.push_back({true, format, adUnitId, Now() + settings_.loadSeconds});
}

bool StandInAdNetwork::IsReady(AdFormat format, const std::string& adUnitId) const {
    return std::any_of(ready_.begin(), ready_.end(),
                       [&](const Slot& s) { return s.format == format && s.adUnitId == adUnitId; });
}

void StandInAdNetwork::Show(AdFormat format, const std::string& adUnitId) {
    auto it = std::find_if(ready_.begin(), ready_.end(),
                           [&](const Slot& s) { return s.format == format && s.adUnitId == adUnitId; });
    if (it == ready_.end() || showing_.has) {
        if (listener_) listener_->OnAdDisplayFailed(format, Info(format, adUnitId));
        return;
    }
    ready_.erase(it);
    if (settings_.displayFails) {
        failedShows_.push_back({true, format, adUnitId, Now()});
        return;
    }
    ++shown_[static_cast<int>(format)];
    showing_ = {true, format, adUnitId, Now() + settings_.showSeconds};
    displayedSent_ = false;
}

void StandInAdNetwork::CreateBanner(const std::string& adUnitId) {
    banner_ = adUnitId;
    if (listener_) listener_->OnAdLoaded(AdFormat::Banner, Info(AdFormat::Banner, adUnitId));
}

void StandInAdNetwork::SetBannerVisible(const std::string& adUnitId, bool visible) {
    if (adUnitId == banner_) bannerVisible_ = visible;
}

void StandInAdNetwork::Pump() {
    const double now = Now();
    if (initPending_ && now >= initAt_) {
        initPending_ = false;
        initialized_ = true;
        if (listener_) listener_->OnSdkInitialized({settings_.consentDialogApplies, settings_.countryCode});
    }
    // Callbacks may load again; take the due loads out first.
    std::vector<Slot> due;
    std::erase_if(loading_, [&](const Slot& s) {
        if (s.at > now) return false;
        due.push_back(s);
        return true;
    });
    for (const Slot& s : due) {
        if (settings_.fill) {
            ready_.push_back(s);
            if (listener_) listener_->OnAdLoaded(s.format, Info(s.format, s.adUnitId));
        } else if (listener_) {
            listener_->OnAdLoadFailed(s.format, s.adUnitId);
        }
    }
    std::vector<Slot> failed;
    failed.swap(failedShows_);
    for (const Slot& s : failed) {
        if (listener_) listener_->OnAdDisplayFailed(s.format, Info(s.format, s.adUnitId));
    }
    if (!showing_.has) return;
    // The frames in between only wait: the ad's details (strings) are built
    // when there is something to report.
    if (!displayedSent_) {
        // The display is reported on the frame after Show, as a real SDK does.
        displayedSent_ = true;
        if (listener_) {
            const AdFormat format = showing_.format;
            const AdInfo info = Info(format, showing_.adUnitId);
            listener_->OnAdDisplayed(format, info);
            listener_->OnAdRevenuePaid(format, info);
        }
        return;
    }
    if (now < showing_.at) return;
    const Slot shown = std::move(showing_);
    showing_ = {};
    if (listener_) {
        const AdInfo info = Info(shown.format, shown.adUnitId);
        if (shown.format == AdFormat::Rewarded && settings_.rewardEarned) listener_->OnRewardReceived(info);
        listener_->OnAdHidden(shown.format, info);
    }
}

} // namespace th
