#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace th {

// The two attribution SDKs, as the services layer uses them. A phone build
// wraps the vendors' SDKs behind these; desktop and headless runs use the
// stand-ins below, which only record what they were asked.

// The first attribution SDK: started once with the application's token.
class PrimaryAttribution {
public:
    enum class Environment { Sandbox, Production };
    enum class LogLevel { Verbose, Info, Warning, Error, Suppress };

    virtual ~PrimaryAttribution() = default;
    // The back end's upper-case name of the SDK.
    virtual std::string_view Name() const = 0;
    virtual void Start(const std::string& appToken, Environment environment, LogLevel logLevel) = 0;
    virtual bool IsStarted() const = 0;

    static PrimaryAttribution& Platform();
    static void SetPlatform(PrimaryAttribution* sdk);
};

class StandInPrimaryAttribution final : public PrimaryAttribution {
public:
    std::string_view Name() const override { return "STANDIN_PRIMARY"; }
    void Start(const std::string& appToken, Environment environment, LogLevel logLevel) override;
    bool IsStarted() const override { return started_; }

    const std::string& appToken() const { return appToken_; }
    Environment environment() const { return environment_; }
    LogLevel logLevel() const { return logLevel_; }
    int starts() const { return starts_; }

private:
    bool started_ = false;
    std::string appToken_;
    Environment environment_ = Environment::Sandbox;
    LogLevel logLevel_ = LogLevel::Info;
    int starts_ = 0;
};

// The second attribution SDK: one instance obtained with the API key, a
// session connected at start and at each return to the foreground, events,
// consent, and the deferred deep link of the install.
class SecondaryAttribution {
public:
    // The deep-link answer: names to values, as the SDK reports them.
    using DeepLinkData = std::map<std::string, std::string, std::less<>>;
    using DeepLinkCallback = std::function<void(const DeepLinkData&)>;
    // The member of the answer that tells whether the install came from a
    // click on an attribution link.
    static constexpr std::string_view CLICKED_LINK_KEY = "+clicked_link";

    virtual ~SecondaryAttribution() = default;
    // The back end's upper-case name of the SDK.
    virtual std::string_view Name() const = 0;
    // Whether the instance exists (GetInstance has been called).
    virtual bool HasInstance() const = 0;
    virtual void GetInstance(const std::string& apiKey) = 0;
    virtual void Connect() = 0;
    // `answer` runs later, on the main thread, from Pump.
    virtual void RequestDeferredDeepLink(DeepLinkCallback answer) = 0;
    virtual void SendEvent(const std::string& eventName) = 0;
    virtual void OptIn() = 0;
    virtual void OptOut() = 0;
    // Delivers the answers that are due. Called once per frame.
    virtual void Pump() = 0;

    static SecondaryAttribution& Platform();
    static void SetPlatform(SecondaryAttribution* sdk);
};

class StandInSecondaryAttribution final : public SecondaryAttribution {
public:
    // What the deep-link request answers; empty on a desktop install.
    DeepLinkData deepLink;

    std::string_view Name() const override { return "STANDIN_SECONDARY"; }
    bool HasInstance() const override { return hasInstance_; }
    void GetInstance(const std::string& apiKey) override;
    void Connect() override { ++connects_; }
    void RequestDeferredDeepLink(DeepLinkCallback answer) override;
    void SendEvent(const std::string& eventName) override { events_.push_back(eventName); }
    void OptIn() override { optedIn_ = true; }
    void OptOut() override { optedIn_ = false; }
    void Pump() override;

    const std::string& apiKey() const { return apiKey_; }
    int connects() const { return connects_; }
    const std::vector<std::string>& events() const { return events_; }
    bool optedIn() const { return optedIn_; }
    bool deepLinkPending() const { return static_cast<bool>(pending_); }

private:
    bool hasInstance_ = false;
    std::string apiKey_;
    int connects_ = 0;
    std::vector<std::string> events_;
    bool optedIn_ = true;
    DeepLinkCallback pending_;
};

} // namespace th
