#pragma once
#include <functional>
#include <string>

namespace th {

// The social SDK, as the services layer uses it: started once with the
// game's application id, then told about app activations. A phone build wraps
// the vendor's SDK behind this; desktop and headless runs use the stand-in
// below. Callbacks arrive on the main thread.
class SocialSdk {
public:
    virtual ~SocialSdk() = default;

    // `onInitComplete` runs once the SDK has started (or failed to: then
    // IsInitialized stays false). `onVisibility` gets false when the SDK
    // covers the game with its own screen and true when the game shows again.
    virtual void Init(const std::string& appId, std::function<void()> onInitComplete,
                      std::function<void(bool isGameShown)> onVisibility) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;

    static SocialSdk& Platform();
    static void SetPlatform(SocialSdk* sdk);
};

// Stand-in social SDK: starts at once (or fails, by setting), counts the
// activations, and lets a test cover and uncover the game.
class StandInSocialSdk final : public SocialSdk {
public:
    bool failInit = false;

    void Init(const std::string& appId, std::function<void()> onInitComplete,
              std::function<void(bool isGameShown)> onVisibility) override;
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override { ++activations_; }

    int initCount() const { return inits_; }
    int activations() const { return activations_; }
    const std::string& appId() const { return appId_; }
    // What the SDK's own screen would report.
    void SetGameShown(bool shown);

private:
    bool initialized_ = false;
    int inits_ = 0;
    int activations_ = 0;
    std::string appId_;
    std::function<void(bool)> onVisibility_;
};

} // namespace th
