#pragma once
#include <string>

namespace th {

// The store's rate prompt, as the services layer uses it. A phone build wraps
// the platform's review prompt behind this; desktop and headless runs use the
// stand-in below.
class RatePrompt {
public:
    virtual ~RatePrompt() = default;

    // The game's store ids: the iOS store id and the Android package.
    virtual void SetStoreIds(const std::string& appleId, const std::string& androidPackage) = 0;
    // Asks for the prompt: always shown when `force`, otherwise subject to
    // the prompt's own pacing. True when it went on screen.
    virtual bool Show(bool force) = 0;
    // The prompt is on screen.
    virtual bool IsShowing() const = 0;

    static RatePrompt& Platform();
    static void SetPlatform(RatePrompt* prompt);
};

// Stand-in prompt: nothing is drawn; a shown prompt stays up for
// `showSeconds` of real time. Unforced requests follow the usual store
// pacing: none while one is up, none before store ids are set, and at most
// `maxUnforced` per process.
class StandInRatePrompt final : public RatePrompt {
public:
    float showSeconds = 3.0f;
    int maxUnforced = 1;

    void SetStoreIds(const std::string& appleId, const std::string& androidPackage) override;
    bool Show(bool force) override;
    bool IsShowing() const override;

    const std::string& appleId() const { return appleId_; }
    const std::string& androidPackage() const { return androidPackage_; }
    int shownCount() const { return shown_; }
    // Closes the prompt at once, as a player's answer would.
    void Dismiss() { until_ = -1; }

private:
    std::string appleId_;
    std::string androidPackage_;
    bool hasIds_ = false;
    int shown_ = 0;
    int unforcedShown_ = 0;
    double until_ = -1;
};

} // namespace th
