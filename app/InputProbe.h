#pragma once
#include <string>

#include <glm/vec2.hpp>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

// Developer tooling for automation: records what the frame loop hands the
// game (frames, clocks, touches, keys, pause and quit) in reflected fields,
// so a script's `dump` shows it. It writes stored preferences only from its
// pause and quit handlers and its Mark operation, under "InputProbe." keys.
class InputProbe : public Component {
public:
    // Frames and clocks as of the probe's last frame update.
    int frames = 0;
    float time = 0;
    float unscaledTime = 0;
    // The environment the command line set up: screen size and reachability
    // (each frame), the random generator's first value (at creation).
    glm::vec2 screen{0};
    bool reachable = false;
    float randomAtStart = 0;
    // Touches: the count now and at most; touch-frames seen in each phase.
    int touchCount = 0;
    int maxTouchCount = 0;
    int began = 0;
    int moved = 0;
    int ended = 0;
    // The last touch that began, moved or ended.
    int lastFinger = -1;
    std::string lastPhase;
    glm::vec2 position{0};
    glm::vec2 startPosition{0};
    // The distance between the first two fingers: when the second came down,
    // and the latest.
    float startSpread = 0;
    float spread = 0;
    // Keys: presses, releases, frames with some key held, the last pressed.
    int keyDowns = 0;
    int keyUps = 0;
    int keyHeldFrames = 0;
    std::string lastKey;
    // The wheel: notches turned in all, where it last turned; a mouse seen.
    float scrolled = 0;
    glm::vec2 scrollAt{0};
    bool mouse = false;
    // Application pause and resume.
    bool paused = false;
    int pauses = 0;
    int resumes = 0;
    int marks = 0;

    // Callable: counts and stores "InputProbe.marks" (int), "InputProbe.markTime"
    // (float, game time) and "InputProbe.markedOn" (string, the object's name).
    void Mark();

    static void Reflect(Fields<InputProbe>& f);

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool pausing) override;
    // Counts the quits in "InputProbe.quits" and keeps the frame count in
    // "InputProbe.framesAtQuit", the game time in "InputProbe.timeAtQuit".
    void OnApplicationQuit() override;
};

} // namespace th
