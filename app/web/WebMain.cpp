// The browser entry: the same Application as the desktop window, stepped
// by the page's animation frames (emscripten_set_main_loop) instead of a
// loop of our own, with the stored preferences in an IndexedDB-backed
// folder and the page's visibility as the app switcher's pause.
//
// The page (app/web/shell.html) talks to the game through exported calls:
// th_web_visibility (the page hid or showed), th_web_dump and th_web_prefs
// (the automation runner's `dump` of the scene and its `prefs`); on the
// game's side it sets window.thReady once the first frame of the home screen
// has run and counts the finished flushes of the store in window.thSyncs.
#include <emscripten.h>

#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Application.h"
#include "app/Autoplay.h"
#include "app/Drawing.h"
#include "app/FirstFrameReport.h"
#include "app/Options.h"
#include "app/ScriptRunner.h"
#include "engine/core/Log.h"
#include "engine/data/Dump.h"
#include "engine/device/Device.h"
#include "engine/render/Window.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {

// Where IndexedDB keeps the stored preferences between visits.
constexpr const char* kDataDir = "/data";

struct WebGame {
    std::unique_ptr<Window> window;
    std::unique_ptr<Application> app;
    std::unique_ptr<Autoplay> autoplay; // ?autoplay: the game plays itself
    double last = 0;
    bool firstFrameRan = false;
    std::string dumpText;
    std::string prefsText;
    std::string statsText;
    // Frame times since the page last asked (window.thFrames(true)): the
    // time between frames, and the share of it the game's own step took
    // (the browser draws what it submitted afterwards, out of this count).
    int frames = 0;
    double intervalMs = 0;
    double stepMs = 0;
    double stepMaxMs = 0;
};
WebGame* g_game = nullptr;

// Copies the data folder into IndexedDB. Started before the pause returns,
// so the browser finishes the write even when the page goes away next.
void FlushStore() {
    EM_ASM({
        FS.syncfs(
            false, function(err) {
                if (err) {
                    console.error("timberholm: saving to IndexedDB failed: " + err);
                    return;
                }
                window.thSyncs = (window.thSyncs || 0) + 1; // for the browser tests
            });
    });
}

// A save point: the game's pause handlers write, then the folder is flushed.
void SetPaused(bool paused) {
    if (!g_game || !g_game->app || !g_game->app->hasScene()) return;
    if (g_game->app->paused() == paused) return;
    g_game->app->Pause(paused);
    if (paused) FlushStore();
}

// The autoplay has ended (built, or stuck): its summary goes to the console
// and to window.thAutoplay. Its last pause was the save point, so the store
// is flushed; then the island plays on where the autoplay left it.
void EndAutoplay(WebGame& g) {
    const std::string text = g.autoplay->Conclude().Text();
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    EM_ASM({ window.thAutoplay = UTF8ToString($0); }, text.c_str());
    if (g.app->paused()) {
        FlushStore();
        g.app->Pause(false);
    }
    g.autoplay.reset();
}

void Frame() {
    WebGame& g = *g_game;
    if (!g.window->PumpEvents()) return;
    const double now = emscripten_get_now();
    // A page in the background gets no frames; the first one back is not a
    // leap in game time.
    const float delta = static_cast<float>(std::min(0.25, (now - g.last) / 1000.0));
    if (g.firstFrameRan) {
        ++g.frames;
        g.intervalMs += now - g.last;
    }
    g.last = now;
    if (g.autoplay && !g.autoplay->BeforeFrame()) EndAutoplay(g);
    g.app->Frame(delta);
    const double step = emscripten_get_now() - now;
    g.stepMs += step;
    g.stepMaxMs = std::max(g.stepMaxMs, step);
    if (!g.firstFrameRan) {
        g.firstFrameRan = true;
        EM_ASM({ window.thReady = true; });
    }
}

// The page's query may set the few options that make sense for a player or
// a test in the browser (?seed=7&offline&backend=...), as the command line
// would; the rest of the command line (paths, scripts, sizes) is not the
// page's to set.
constexpr std::string_view kPageOptions[] = {"seed", "backend", "online", "offline", "ads", "autoplay"};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

RunOptions PageOptions() {
    RunOptions options;
    std::string_view query = emscripten_run_script_string("location.search");
    if (query.starts_with('?')) query.remove_prefix(1);
    std::vector<std::string> args{"timberholm"};
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const std::string name = Unescape(pair.substr(0, eq));
        if (std::find(std::begin(kPageOptions), std::end(kPageOptions), name) == std::end(kPageOptions)) {
            Log::Warning("page: the option \"" + name + "\" is not one the page takes; ignored");
            continue;
        }
        args.push_back("--" + name + (eq == std::string_view::npos ? "" : "=" + Unescape(pair.substr(eq + 1))));
    }
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::string error;
    if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) {
        Log::Error("page: " + error + "; the game starts with its defaults");
        options = RunOptions();
    }
    return options;
}

void Start() {
    RunOptions options = PageOptions();
    options.dataDir = kDataDir;
    WindowOptions wo;
    wo.resizable = true;
    // The page's size in CSS pixels; the window's drawable is that times the
    // device's pixel ratio, so the game draws at the screen's own pixels.
    wo.width = EM_ASM_INT({ return window.innerWidth; });
    wo.height = EM_ASM_INT({ return window.innerHeight; });
    auto game = std::make_unique<WebGame>();
    game->window = Window::Create(wo);
    if (!game->window) {
        Log::Error("no WebGL 2 context: this browser cannot draw the game");
        return;
    }
    options.width = game->window->drawableWidth();
    options.height = game->window->drawableHeight();
    game->app = std::make_unique<Application>(options);
    AttachRenderer(*game->app, *game->window);
    std::string error;
    if (!game->app->Start(error)) {
        Log::Error(error);
        return;
    }
    if (options.autoplay) game->autoplay = std::make_unique<Autoplay>(*game->app, Autoplay::Settings{});
    game->window->onPause = [](bool paused) { SetPaused(paused); };
    game->last = emscripten_get_now();
    g_game = game.release();
    emscripten_set_main_loop(Frame, 0, 0);
}

} // namespace
} // namespace th

extern "C" {

// The IndexedDB folder has been read in: the game starts.
EMSCRIPTEN_KEEPALIVE void th_web_start() {
    th::Start();
}

// The page was hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void th_web_visibility(int hidden) {
    th::SetPaused(hidden != 0);
}

// The page went online or offline: the reachability answer is asked again.
EMSCRIPTEN_KEEPALIVE void th_web_reachability_changed() {
    th::Device::RefreshReachability();
}

// The scene as the automation runner's `dump` gives it, one JSON text; the
// pointer stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* th_web_dump() {
    if (!th::g_game || !th::g_game->app->hasScene()) return "null";
    th::g_game->dumpText =
        th::DumpScene(th::g_game->app->scene()).dump(-1, ' ', false, th::Json::error_handler_t::replace);
    return th::g_game->dumpText.c_str();
}

// The frame times since the last reset, as JSON: {"frames", "intervalMs"
// (mean time between frames), "stepMs" (mean of the game's own step),
// "stepMaxMs"}; `reset` starts counting again.
EMSCRIPTEN_KEEPALIVE const char* th_web_frames(int reset) {
    if (!th::g_game) return "null";
    th::WebGame& g = *th::g_game;
    const double n = std::max(1, g.frames);
    th::g_game->statsText = th::Json{{"frames", g.frames},
                                     {"intervalMs", g.intervalMs / n},
                                     {"stepMs", g.stepMs / n},
                                     {"stepMaxMs", g.stepMaxMs}}
                                .dump();
    if (reset) {
        g.frames = 0;
        g.intervalMs = g.stepMs = g.stepMaxMs = 0;
    }
    return th::g_game->statsText.c_str();
}

// Every stored preference as the automation runner's `prefs` gives it; the
// pointer stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* th_web_prefs() {
    if (!th::g_game) return "null";
    th::g_game->prefsText = th::PrefsJson().dump(-1, ' ', false, th::Json::error_handler_t::replace);
    return th::g_game->prefsText.c_str();
}

} // extern "C"

int main() {
    th::MarkProcessStart();
    // The stored preferences live in IndexedDB: read them in first, then start.
    EM_ASM(
        {
            FS.mkdir(UTF8ToString($0));
            FS.mount(IDBFS, {}, UTF8ToString($0));
            FS.syncfs(
                true, function(err) {
                    if (err) console.error("timberholm: reading the saved game from IndexedDB failed: " + err);
                    Module.ccall("th_web_start", null, [], []);
                });
        },
        th::kDataDir);
    return 0;
}
