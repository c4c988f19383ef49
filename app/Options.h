#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/sdk/AdNetwork.h"

namespace th {

// Exit codes of the timberholm executable.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // a script error, a scene that cannot be loaded
constexpr int kExitUsage = 2;   // a bad command line
// The script's `crash`: the process ends at once, as if killed. Distinct from
// every other code so tests can tell a simulated crash from a failure.
constexpr int kExitCrash = 86;
// The autoplay could not get on with the loop (it names the step on stdout).
constexpr int kExitStuck = 3;
// Interrupted by a signal after the quit handlers ran: 128 + the signal.
constexpr int kExitSignalBase = 128;

// The command line.
struct RunOptions {
    bool headless = false;
    bool help = false;
    std::string scene;     // empty: <assets>/scenes/Main.json
    std::string assetsDir; // the assets root; empty: the build's assets folder
    std::string dataDir;   // stored preferences; empty: the user's data folder
    int width = 1248;
    int height = 2688;
    bool sizeGiven = false; // --size was on the command line
    int fps = 60;
    std::optional<std::uint32_t> seed;
    std::string script;
    std::string record;                  // --record: the session written as a script to this file
    std::optional<std::uint64_t> frames; // headless without a script: stop after this many
    std::optional<bool> reachable;       // --online / --offline
    std::string backend;                 // another base address of the publisher's API, ending in "/v"
    // How the stand-in ad mediation answers; unset: it fills in a window and
    // is absent headless, so automated runs show no advertisement by surprise.
    std::optional<AdFill> ads;
    // --autoplay: the game plays its own loop through injected input;
    // --autoplay-minutes N keeps it playing N game minutes.
    bool autoplay = false;
    std::optional<int> autoplayMinutes;
    std::string autoplayScreenshot; // --screenshot FILE: the finished building, at the end

    float FrameDuration() const { return 1.0f / static_cast<float>(fps); }
    std::string ScenePath() const;
    std::string AssetsRoot() const;
};

// Fills `options` from argv; false with a message naming the offending
// argument. Options take their value as the next argument or after '='.
bool ParseOptions(int argc, const char* const* argv, RunOptions& options, std::string& error);
const char* UsageText();

} // namespace th
