#include "engine/sdk/AdNetwork.h"

#include <algorithm>
#include <utility>

#include "engine/core/Time.h"

namespace th {
namespace {
AdNetwork* g_platform = nullptr;
} // namespace

AdNetwork& AdNetwork::Platform() {
    // With nothing installed there is no mediation: a scene run by a test
    // shows no advertisement unless the test asks for one.
    static StandInAdNetwork standIn([] {
        StandInAdNetwork::Settings s;
        s.fill = AdFill::None;
        return s;
    }());
    // Chosen anew on each call, so a reference taken before SetPlatform still points to the
    // earlier network.
    return g_platform ? *g_platform : standIn;
}

void AdNetwork::SetPlatform(AdNetwork* network) {
    g_platform = network;
}

StandInAdNetwork::StandInAdNetwork(Settings settings) : settings_(std::move(settings)) {
    // Room for every format's pending and ready advertisement, so that
    // delivering one allocates nothing.
    loading_.reserve(8);
    ready_.reserve(8);
    due_.reserve(8);
    for (std::string* text :
         {&event_.adUnitId, &event_.networkName, &event_.networkPlacement, &event_.placement, &event_.creativeId})
        text->reserve(64);
}

double StandInAdNetwork::Now() {
    return static_cast<double>(Time::unscaledTime());
}

AdInfo StandInAdNetwork::Info(AdFormat format, const std::string& adUnitId) const {
    AdInfo info;
    info.adUnitId = adUnitId;
    info.networkName = "StandIn";
    info.networkPlacement = format == AdFormat::Rewarded ? "rewarded" : format == AdFormat::Banner ? "banner" : "inter";
    // The number is the count of shows so far, which Show raises before the display is reported:
    // the first interstitial loads as standin-0 and is displayed as standin-1.
    info.creativeId = "standin-" + std::to_string(shown_[static_cast<int>(format)]);
    info.revenue = 0.001;
    return info;
}

// Matches the exact lower-case word; on false, fill keeps the value it had.
bool StandInAdNetwork::ParseFill(std::string_view text, AdFill& fill) {
    if (text == "fill")
        fill = AdFill::Fill;
    else if (text == "fail")
        fill = AdFill::Fail;
    else if (text == "none")
        fill = AdFill::None;
    else
        return false;
    return true;
}

void StandInAdNetwork::Initialize(const std::string& sdkKey, const std::string& userId, bool) {
    // No mediation in this run: it never starts.
    if (settings_.fill == AdFill::None) return;
    // A repeated call changes nothing, so the first key and user id stay until Reset.
    if (initialized_ || initPending_) return;
    sdkKey_ = sdkKey;
    userId_ = userId;
    initPending_ = true;
    // Only sets the time: even with initSeconds 0, the start is reported by a later Pump.
    initAt_ = Now() + settings_.initSeconds;
}

void StandInAdNetwork::Load(AdFormat format, const std::string& adUnitId) {
    ++loads_[static_cast<int>(format)];
    // A load at 10.0 with loadSeconds 0.5 is due at 10.5. Whether it fills is decided in Pump,
    // from the settings at that time. Loading one unit twice gives two slots, and each successful
    // Show uses up one.
    loading_.push_back({true, format, adUnitId, Now() + settings_.loadSeconds, Info(format, adUnitId)});
}

bool StandInAdNetwork::IsReady(AdFormat format, const std::string& adUnitId) const {
    return std::any_of(ready_.begin(), ready_.end(),
                       [&](const Slot& s) { return s.format == format && s.adUnitId == adUnitId; });
}

void StandInAdNetwork::Show(AdFormat format, const std::string& adUnitId) {
    auto it = std::find_if(ready_.begin(), ready_.end(),
                           [&](const Slot& s) { return s.format == format && s.adUnitId == adUnitId; });
    // Reported inside this call, unlike displayFails below, whose failure waits for Pump. A ready
    // ad stays in ready_ when another is on screen, since the erase comes later.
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
    // The slot's time is now the moment from which closing is allowed: shown at 20.0 with
    // showSeconds 2, it is 22.0.
    showing_ = {true, format, adUnitId, Now() + settings_.showSeconds};
    displayedSent_ = false;
}

void StandInAdNetwork::CreateBanner(const std::string& adUnitId) {
    banner_ = adUnitId;
    // A banner loads on its own; a failing mediation never fills it.
    pendingBannerLoaded_ = settings_.fill == AdFill::Fill;
}

void StandInAdNetwork::SetBannerVisible(const std::string& adUnitId, bool visible) {
    // Only the unit last given to CreateBanner can be switched, so creation comes first.
    if (adUnitId == banner_) bannerVisible_ = visible;
}

float StandInAdNetwork::closeIn() const {
    if (!showing_.has) return 0;
    return static_cast<float>(std::max(0.0, showing_.at - Now()));
}

bool StandInAdNetwork::Close() {
    // displayedSent_ is needed as well as the time: with showSeconds 0, the ad could otherwise be
    // hidden before Pump reported it displayed.
    if (!showing_.has || !displayedSent_ || Now() < showing_.at) return false;
    Hide();
    return true;
}

void StandInAdNetwork::Click() {
    if (showing_.has && listener_) listener_->OnAdClicked(showing_.format, Info(showing_.format, showing_.adUnitId));
}

void StandInAdNetwork::ClickBanner() {
    if (bannerVisible_ && listener_) listener_->OnAdClicked(AdFormat::Banner, Info(AdFormat::Banner, banner_));
}

std::string StandInAdNetwork::DebugReport() const {
    // Both tables are indexed by enum value, so their order must follow AdFormat and AdFill.
    static constexpr const char* kNames[3] = {"Interstitial", "Rewarded", "Banner"};
    static constexpr const char* kFill[3] = {"fill", "fail", "none"};
    std::string r = "Mediation: ";
    r += initialized_ ? "started" : initPending_ ? "starting" : "not started";
    r += "\nAnswers: ";
    r += kFill[static_cast<int>(settings_.fill)];
    r += "\nCountry: " + (initialized_ ? settings_.countryCode : std::string("-"));
    r += "\nConsent: ";
    r += consent_ ? "given" : "not given";
    r += "\nAge restricted: ";
    r += ageRestricted_ ? "yes" : "no";
    for (int f = 0; f < 3; ++f) {
        const auto format = static_cast<AdFormat>(f);
        const bool ready = std::any_of(ready_.begin(), ready_.end(), [&](const Slot& s) { return s.format == format; });
        r += "\n";
        r += kNames[f];
        if (format == AdFormat::Banner) {
            r += banner_.empty() ? ": not created" : bannerVisible_ ? ": shown" : ": hidden";
            continue;
        }
        r += ": " + std::to_string(loads_[f]) + " loads, " + std::to_string(shown_[f]) + " shown, ";
        r += ready ? "ready" : "not ready";
    }
    return r;
}

void StandInAdNetwork::Hide() {
    // Cleared before the callbacks, because Show refuses while showing_.has is set and a listener
    // may ask for the next ad from OnAdHidden.
    const Slot shown = std::move(showing_);
    showing_ = {};
    if (!listener_) return;
    const AdInfo info = Info(shown.format, shown.adUnitId);
    // The reward goes out before the hidden report, so a listener already knows the outcome when
    // the ad closes.
    if (shown.format == AdFormat::Rewarded && settings_.rewardEarned) listener_->OnRewardReceived(info);
    listener_->OnAdHidden(shown.format, info);
}

void StandInAdNetwork::Pump() {
    const double now = Now();
    if (initPending_ && now >= initAt_) {
        initPending_ = false;
        initialized_ = true;
        if (listener_) listener_->OnSdkInitialized({settings_.consentDialogApplies, settings_.countryCode});
    }
    // Callbacks may load again; take the due loads out first.
    for (std::size_t i = 0; i < loading_.size();) {
        if (loading_[i].at > now) {
            ++i;
            continue;
        }
        due_.push_back(std::move(loading_[i]));
        loading_.erase(loading_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (Slot& s : due_) {
        // Copied out before the listener runs: it may load or show again.
        event_ = s.info;
        const AdFormat format = s.format;
        if (settings_.fill == AdFill::Fill) {
            // Stored before the callback, so IsReady and Show find it from inside OnAdLoaded.
            ready_.push_back(std::move(s));
            if (listener_) listener_->OnAdLoaded(format, event_);
        } else if (listener_) {
            listener_->OnAdLoadFailed(format, event_.adUnitId);
        }
    }
    due_.clear();
    if (pendingBannerLoaded_) {
        pendingBannerLoaded_ = false;
        if (listener_) listener_->OnAdLoaded(AdFormat::Banner, Info(AdFormat::Banner, banner_));
    }
    if (bannerVisible_ && !bannerPaid_) {
        // One paid impression per banner, the first time it is seen.
        bannerPaid_ = true;
        if (listener_) listener_->OnAdRevenuePaid(AdFormat::Banner, Info(AdFormat::Banner, banner_));
    }
    std::vector<Slot> failed;
    // A Show that fails from inside these callbacks lands in the emptied member and waits for the
    // next Pump, so this loop ends.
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
        // Auto-close waits for a later Pump, even with showSeconds 0.
        return;
    }
    if (settings_.autoClose && now >= showing_.at) Hide();
}

} // namespace th
