#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"

namespace th {

class Recorder;
class Scene;

// The running game, shared by the headless runner and the window: the
// environment the command line asks for (screen size, random seed,
// reachability, assets root, stored preferences) and the scene with the
// systems every scene gets.
class Application {
public:
    explicit Application(const RunOptions& options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Sets the environment up and loads the scene; false with the reason.
    bool Start(std::string& error);

    // Called for every scene right after its engine systems are added and
    // before its file is loaded, at start and at each restart (the window
    // adds its renderer here).
    void OnSceneCreated(std::function<void(Scene&)> setup);

    Scene& scene() { return *scene_; }
    bool hasScene() const { return scene_ != nullptr; }
    const RunOptions& options() const { return options_; }

    // One frame of the fixed duration (the window passes its wall-clock delta).
    void Frame(float realDelta);
    void Frame() { Frame(options_.FrameDuration()); }
    // The application going to the background and coming back.
    void Pause(bool paused);
    bool paused() const;
    // Closing the app: the quit handlers run (their writes committed as one
    // transaction), then the scene is destroyed and the store closed.
    // Harmless when already closed.
    void Quit();
    // The scene quit by itself (Scene::Quit from game code) during a frame.
    bool sceneQuit() const;
    // Quit, then a fresh launch in this process: the store reopened, loaded
    // assets dropped, input cleared, the random generator seeded as at start,
    // the clocks back at zero and the scene file loaded anew.
    bool Restart(std::string& error);

    // SIGINT and SIGTERM ask the application to close; the loops look here
    // between frames. 0 when none arrived.
    static void InstallInterruptHandlers();
    static int interruptSignal();

private:
    bool Launch(std::string& error);
    bool StartRecording(std::string& error);
    // The quit handlers, the scene and the store, but not the recording.
    void CloseScene();

    RunOptions options_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::function<void(Scene&)>> sceneSetups_;
    bool prefsOpen_ = false;
    // --record: what is played goes to a script as it happens.
    std::unique_ptr<Recorder> recorder_;
    std::size_t storedAtStart_ = 0;
    bool launched_ = false;
};

} // namespace th
