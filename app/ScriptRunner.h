#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Script.h"

namespace th {

class Application;

// Executes a parsed script against the running application, one command at
// a time between frames. Frames run at the application's fixed duration.
//
// Settled behaviour:
//   - Commands that feed input (touch, key) queue raw events; they reach the
//     game at the next frame. tap, drag, pinch and key run their own frames.
//   - wait SECONDS runs ceil(SECONDS / frame duration) frames (a millionth of
//     a frame of slack absorbs decimal rounding: wait 0.1 at 60 fps is 6).
//   - The end of the script closes the application like the player closing
//     it: the quit handlers run, exit 0.
//   - A script error logs "<file>:<line>: <message>", closes the application
//     the same way and exits 1.
//   - The scene quitting by itself ends the script (exit 0); a SIGINT or
//     SIGTERM closes the application and exits 128 + the signal.
// Every stored preference as one JSON object: what the runner's `prefs`
// prints.
nlohmann::ordered_json PrefsJson();

class ScriptRunner {
public:
    explicit ScriptRunner(Application& app) : app_(app) {}
    int Run(const Script& script);

private:
    enum class Flow { Next, Stop, Quit, Failed };

    Flow Execute(const ScriptCommand& c, std::string& error);
    // Runs frames; false when the run must stop (the scene quit, or a signal).
    bool Frames(std::uint64_t count);
    std::uint64_t FramesFor(double seconds) const;
    int FreeFinger() const;
    bool IsDown(int finger) const;
    void Release(int finger);
    Flow Tap(float x, float y);

    Application& app_;
    std::vector<int> fingers_; // fingers the script holds down
};

} // namespace th
