#include "app/Application.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "app/FirstFrameReport.h"
#include "app/Recorder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/data/Assets.h"
#include "engine/device/Browser.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/net/Http.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/AdNetwork.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"

namespace th {
namespace {

// The seed a freshly started process has when --seed is not given.
constexpr std::uint32_t kDefaultSeed = 5489u;

volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void OnInterrupt(int signal) {
    g_interrupt = signal;
}

// A file path, or an asset path under the root ("scenes/Main").
bool SceneExists(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return true;
    const fs::path underRoot = fs::path(Assets::Root()) / file;
    if (fs::is_regular_file(underRoot, ec)) return true;
    return !underRoot.has_extension() && fs::is_regular_file(fs::path(underRoot).concat(".json"), ec);
}

} // namespace

Application::Application(const RunOptions& options) : options_(options) {}

Application::~Application() {
    Quit();
}

void Application::InstallInterruptHandlers() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

int Application::interruptSignal() {
    return g_interrupt;
}

void Application::OnSceneCreated(std::function<void(Scene&)> setup) {
    sceneSetups_.push_back(std::move(setup));
}

bool Application::Start(std::string& error) {
    Screen::SetSize(options_.width, options_.height);
    Device::SetReachabilityOverride(options_.reachable);
    Http::SetBackendOverride(options_.backend);
    if (auto* ads = dynamic_cast<StandInAdNetwork*>(&AdNetwork::Platform())) {
        ads->settings().fill = options_.ads.value_or(options_.headless ? AdFill::None : AdFill::Fill);
        // The player closes an advertisement with its close button.
        ads->settings().autoClose = false;
    }
    Browser::SetOpensSystemBrowser(!options_.headless);
    Assets::SetRoot(options_.AssetsRoot());
    // A run that must repeat itself draws its identifiers and its sample
    // from the seed too; once per process, so a relaunch goes on drawing new
    // ones, as a recorded relaunch and its replay both do.
    if (options_.seed || !options_.record.empty())
        Random::SeedEntropy(0x9E3779B97F4A7C15ull ^ options_.seed.value_or(kDefaultSeed));
    if (!Launch(error)) return false;
    return options_.record.empty() || StartRecording(error);
}

bool Application::StartRecording(std::string& error) {
    RecordingSetup setup;
    setup.seed = options_.seed.value_or(kDefaultSeed);
    setup.fps = options_.fps;
    setup.width = options_.width;
    setup.height = options_.height;
    switch (options_.ads.value_or(options_.headless ? AdFill::None : AdFill::Fill)) {
    case AdFill::Fill:
        setup.ads = "fill";
        break;
    case AdFill::Fail:
        setup.ads = "fail";
        break;
    case AdFill::None:
        setup.ads = "none";
        break;
    }
    setup.reachable = options_.reachable.value_or(Device::IsReachable());
    setup.backend = options_.backend;
    // The first launch's language follows the system's locale, read in this order.
    for (const char* name : {"TH_SYSTEM_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            setup.locale = value;
            break;
        }
    }
    setup.storedValues = storedAtStart_;
    recorder_ = Recorder::Open(options_.record, setup, error);
    if (!recorder_) {
        CloseScene();
        return false;
    }
    Input::SetListener(recorder_.get());
    return true;
}

bool Application::Launch(std::string& error) {
    Random::Global().Seed(options_.seed.value_or(kDefaultSeed));
    Input::Reset();
    // A relaunch starts the mediation afresh, as a new process would.
    if (auto* ads = dynamic_cast<StandInAdNetwork*>(&AdNetwork::Platform())) ads->Reset();
    const std::string dataDir = options_.dataDir.empty() ? Prefs::DefaultDataDir() : options_.dataDir;
    // A store that cannot be opened is reported by Prefs in one line; play
    // goes on with one that lasts for this run only.
    Prefs::Open(dataDir);
    prefsOpen_ = true;
    if (!launched_) storedAtStart_ = Prefs::All().size();
    launched_ = true;
    const std::string file = options_.ScenePath();
    if (!SceneExists(file)) {
        error = "no scene file " + file;
        return false;
    }
    scene_ = std::make_unique<Scene>();
    scene_->AddSystem(std::make_unique<InputSystem>());
    scene_->AddSystem(std::make_unique<PrefsDispatch>());
    PhysicsWorld::Of(*scene_);
    for (const auto& setup : sceneSetups_)
        setup(*scene_);
    // Bad data inside a scene logs its errors and runs with what could be
    // built, as the game does with bad data; a file that is no scene at all
    // (not JSON, too deep, not the shape of one) has nothing to run.
    switch (LoadSceneFile(*scene_, file)) {
    case SceneLoadResult::Loaded:
        break;
    case SceneLoadResult::LoadedWithErrors:
        Log::Warning("the scene " + file + " did not load cleanly; running what was built");
        break;
    case SceneLoadResult::Unreadable:
        // Nothing was built, so no quit handler has anything to write.
        scene_.reset();
        error = "the scene " + file + " cannot be loaded (see the error above)";
        return false;
    }
    return true;
}

void Application::Frame(float realDelta) {
    if (scene_ && !scene_->isQuitting()) {
        scene_->Frame(realDelta);
        if (recorder_) recorder_->FrameRan();
    }
    ReportFirstFrameStepped();
}

void Application::Pause(bool paused) {
    if (scene_ && !scene_->isQuitting()) {
        scene_->Pause(paused);
        // After the scene's own pause: a recording that shows the pause
        // on disk means the game's save point is on disk too.
        if (recorder_) recorder_->Paused(paused);
    }
}

bool Application::paused() const {
    return scene_ && scene_->isPaused();
}

bool Application::sceneQuit() const {
    return scene_ && scene_->isQuitting();
}

void Application::Quit() {
    CloseScene();
    if (recorder_) {
        Input::SetListener(nullptr);
        recorder_->Finish();
        recorder_.reset();
    }
}

void Application::CloseScene() {
    if (scene_) {
        scene_->Quit();
        scene_.reset();
        Assets::UnloadAll();
    }
    if (prefsOpen_) {
        Prefs::Close();
        prefsOpen_ = false;
    }
}

bool Application::Restart(std::string& error) {
    if (recorder_) recorder_->Restarted();
    CloseScene();
    return Launch(error);
}

} // namespace th
