/*
 * Turns the command line into RunOptions in two steps: ParseOptions reads the arguments one by
 * one, then checks the combinations once all are known, so those checks do not depend on the order
 * of options. The first problem ends the parse with a message in `error`, and what was read until
 * then stays in `o`. A repeated option overwrites its earlier value. The number helpers accept
 * only text that is a number from end to end.
 */
#include "app/Options.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "engine/net/Http.h"

namespace th {
namespace {

// The whole text must be the number: from_chars stops at the first other character, so "60x"
// leaves `ptr` before the end and fails. Spaces, a leading plus, values too large for T and, for
// unsigned types, a minus fail too. `out` can already hold the 60 when this returns false, so
// callers parse into a local first.
template <class T> bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Splits at the first x: "1248x2688" gives 1248 and 2688, while "1x2x3" fails because "2x3" is no
// number. Both sides must lie in 1 to 16384, and the outputs are written only after all checks
// pass.
bool ParseSize(std::string_view text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    if (!ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1), h)) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

} // namespace

std::string RunOptions::AssetsRoot() const {
    return assetsDir.empty() ? std::string(TH_ASSETS_DIR) : assetsDir;
}

std::string RunOptions::ScenePath() const {
    // --assets moves the default scene too, while a given --scene is used as it stands and not
    // looked up under the assets root.
    return scene.empty() ? AssetsRoot() + "/scenes/Main.json" : scene;
}

const char* UsageText() {
    // The defaults in this text are typed by hand: 1248x2688 and 60 must follow the initial values
    // in RunOptions.
    return "usage: timberholm [--headless] [options]\n"
           "  --headless          run without a window at a fixed frame duration\n"
           "  --scene FILE        the scene to run (default: <assets>/scenes/Main.json)\n"
           "  --assets DIR        the assets root (default: the build's assets folder)\n"
           "  --data-dir DIR      where the stored preferences live (default: $XDG_DATA_HOME/timberholm)\n"
           "  --size WxH          screen size in pixels (default 1248x2688)\n"
           "  --fps N             frames per second of the fixed frame duration (default 60)\n"
           "  --seed N            seed of the engine's random generator\n"
           "  --script FILE       run an automation script (headless only)\n"
           "  --record FILE       write what the player does as a script that replays headless\n"
           "  --frames N          headless without a script: quit after N frames\n"
           "  --offline|--online  force the network reachability answer\n"
           "  --backend BASE      the publisher's API at another base address ending in /v\n"
           "                      (e.g. http://127.0.0.1:8642/v for ./dev backend)\n"
           "  --ads fill|fail|none how the stand-in ad mediation answers (default: fill in a\n"
           "                      window, none headless)\n"
           "  --autoplay          play the core loop by itself, print a summary and exit\n"
           "                      (0 when the loop succeeded, 3 with the step it was stuck at)\n"
           "  --autoplay-minutes N  the same, building on for N game minutes with a pause\n"
           "                      and a resume every game minute\n"
           "  --screenshot FILE   with --autoplay: a PNG of the finished building at the end\n"
           "  --help              this text\n";
}

bool ParseOptions(int argc, const char* const* argv, RunOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only the first = splits, so "--data-dir=/a=b" gives the value "/a=b". "--seed=" gives an
        // empty value that still counts as present, so the next argument is not taken for it.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        auto flag = [&]() {
            if (inlineValue) error = "option " + std::string(name) + " takes no value";
            return !inlineValue;
        };
        std::string_view value;
        // The next argument is taken whatever it looks like: "--script --headless" makes
        // "--headless" the path. The ++i keeps the loop from reading it again as an option.
        auto takeValue = [&]() {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Always returns false, so a branch can set the message and leave in one statement.
        auto bad = [&](const char* expected) {
            error = "option " + std::string(name) + ": expected " + expected + ", got '" + std::string(value) + "'";
            return false;
        };

        if (name == "--headless") {
            if (!flag()) return false;
            o.headless = true;
        } else if (name == "--help" || name == "-h") {
            if (!flag()) return false;
            // Parsing goes on after --help, so a mistake elsewhere on the line still fails.
            o.help = true;
        } else if (name == "--autoplay") {
            if (!flag()) return false;
            o.autoplay = true;
        } else if (name == "--autoplay-minutes") {
            if (!takeValue()) return false;
            int minutes = 0;
            if (!ParseNumber(value, minutes) || minutes < 1 || minutes > 100000)
                return bad("a whole number of game minutes from 1 to 100000");
            o.autoplay = true;
            o.autoplayMinutes = minutes;
        } else if (name == "--screenshot") {
            if (!takeValue()) return false;
            if (value.empty()) return bad("a path");
            o.autoplayScreenshot = std::string(value);
        } else if (name == "--offline" || name == "--online") {
            if (!flag()) return false;
            o.reachable = name == "--online";
        } else if (name == "--scene" || name == "--assets" || name == "--data-dir" || name == "--script" ||
                   name == "--record") {
            if (!takeValue()) return false;
            if (value.empty()) return bad("a path");
            // `dataDir` is the last choice: a name added to the condition above but not here would
            // land in it.
            std::string& target = name == "--scene"    ? o.scene
                                  : name == "--assets" ? o.assetsDir
                                  : name == "--script" ? o.script
                                  : name == "--record" ? o.record
                                                       : o.dataDir;
            target = std::string(value);
        } else if (name == "--backend") {
            if (!takeValue()) return false;
            if (!Http::IsBackendBase(value))
                return bad("an http or https base address ending in /v, e.g. http://127.0.0.1:8642/v");
            o.backend = std::string(value);
        } else if (name == "--ads") {
            if (!takeValue()) return false;
            AdFill fill = AdFill::None;
            if (!StandInAdNetwork::ParseFill(value, fill)) return bad("fill, fail or none");
            o.ads = fill;
        } else if (name == "--size") {
            if (!takeValue()) return false;
            if (!ParseSize(value, o.width, o.height)) return bad("WIDTHxHEIGHT in pixels, e.g. 1248x2688");
            o.sizeGiven = true;
        } else if (name == "--fps") {
            if (!takeValue()) return false;
            int fps = 0;
            // At least 1, since FrameDuration divides by it.
            if (!ParseNumber(value, fps) || fps < 1 || fps > 1000) return bad("a whole number from 1 to 1000");
            o.fps = fps;
        } else if (name == "--seed") {
            if (!takeValue()) return false;
            std::uint32_t seed = 0;
            if (!ParseNumber(value, seed)) return bad("a whole number from 0 to 4294967295");
            o.seed = seed;
        } else if (name == "--frames") {
            if (!takeValue()) return false;
            std::uint64_t frames = 0;
            if (!ParseNumber(value, frames)) return bad("a whole number of frames");
            // 0 is a value here and differs from leaving the option out: the headless loop then
            // runs no frame at all.
            o.frames = frames;
        } else {
            error = arg.starts_with("-") ? "unknown option " + std::string(arg)
                                         : "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
    }
    if (!o.script.empty() && !o.headless) {
        error = "--script needs --headless";
        return false;
    }
    if (!o.record.empty() && !o.script.empty()) {
        std::error_code ec;
        // Equal text catches the same path, and equivalent catches two spellings of one file, such
        // as "a.txt" and "./a.txt". A recording that does not exist yet makes it return false, and
        // passing `ec` keeps it from throwing.
        if (o.record == o.script || std::filesystem::equivalent(o.record, o.script, ec)) {
            error = "--record " + o.record + " would write over the script it runs";
            return false;
        }
    }
    // Tests that the option was given, not its number, so --frames 0 is refused with a script as
    // well.
    if (o.frames && !o.script.empty()) {
        error = "--frames applies without a script; a script says how long it runs";
        return false;
    }
    if (o.autoplay && !o.script.empty()) {
        error = "--autoplay plays by itself; it takes no --script";
        return false;
    }
    if (o.autoplay && o.frames) {
        error = "--frames applies without the autoplay; the autoplay says how long it runs";
        return false;
    }
    if (!o.autoplayScreenshot.empty() && !o.autoplay) {
        error = "--screenshot needs --autoplay (a script takes its own with the screenshot command)";
        return false;
    }
    if (o.frames && !o.headless) {
        error = "--frames needs --headless";
        return false;
    }
    return true;
}

} // namespace th
