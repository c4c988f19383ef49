/*
 * Polls clocks, touches, keys and the wheel once per frame and adds them up in public fields.
 * Update does the polling, and the pause, quit and Mark handlers also store values in Prefs.
 * Counts in the fields start at zero with each probe, while some stored ones build on the value
 * already there.
 */
#include "app/InputProbe.h"

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/Prefs.h"

namespace th {

TH_REGISTER_TYPE(InputProbe, void)

namespace {} // namespace

void InputProbe::Reflect(Fields<InputProbe>& f) {
    f.Field("frames", &InputProbe::frames)
        .Field("time", &InputProbe::time)
        .Field("unscaledTime", &InputProbe::unscaledTime)
        .Field("screen", &InputProbe::screen)
        .Field("reachable", &InputProbe::reachable)
        .Field("randomAtStart", &InputProbe::randomAtStart)
        .Field("touchCount", &InputProbe::touchCount)
        .Field("maxTouchCount", &InputProbe::maxTouchCount)
        .Field("began", &InputProbe::began)
        .Field("moved", &InputProbe::moved)
        .Field("ended", &InputProbe::ended)
        .Field("lastFinger", &InputProbe::lastFinger)
        .Field("lastPhase", &InputProbe::lastPhase)
        .Field("position", &InputProbe::position)
        .Field("startPosition", &InputProbe::startPosition)
        .Field("startSpread", &InputProbe::startSpread)
        .Field("spread", &InputProbe::spread)
        .Field("keyDowns", &InputProbe::keyDowns)
        .Field("keyUps", &InputProbe::keyUps)
        .Field("keyHeldFrames", &InputProbe::keyHeldFrames)
        .Field("lastKey", &InputProbe::lastKey)
        .Field("scrolled", &InputProbe::scrolled)
        .Field("scrollAt", &InputProbe::scrollAt)
        .Field("mouse", &InputProbe::mouse)
        .Field("paused", &InputProbe::paused)
        .Field("pauses", &InputProbe::pauses)
        .Field("resumes", &InputProbe::resumes)
        .Field("marks", &InputProbe::marks)
        .Operation("Mark", &InputProbe::Mark);
}

void InputProbe::Awake() {
    // Takes one draw from the global generator, so runs with the same seed can be compared by it.
    randomAtStart = Random::Global().Value();
}

void InputProbe::Update() {
    ++frames;
    time = Time::time();
    unscaledTime = Time::unscaledTime();
    screen = Screen::size();
    reachable = Device::IsReachable();

    const auto& touches = Input::touches();
    const int count = static_cast<int>(touches.size());
    // `touchCount` still holds the last frame's count here, so this must come before it is
    // updated. Going from 1 finger to 2 sets the start spread; going from 2 to 3 leaves it alone.
    if (count >= 2 && touchCount < 2) startSpread = glm::distance(touches[0].position, touches[1].position);
    if (count >= 2) spread = glm::distance(touches[0].position, touches[1].position);
    touchCount = count;
    if (count > maxTouchCount) maxTouchCount = count;
    for (const Touch& t : touches) {
        // Resting fingers are skipped so that the last-touch fields keep the latest change. When
        // several fingers change in one frame, the last in the list wins.
        if (t.phase == TouchPhase::Stationary) continue;
        if (t.phase == TouchPhase::Began)
            ++began;
        else if (t.phase == TouchPhase::Moved)
            ++moved;
        else
            ++ended;
        lastFinger = t.fingerId;
        lastPhase = Input::PhaseName(t.phase);
        position = t.position;
        startPosition = t.startPosition;
    }

    bool held = false;
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        const Key key = static_cast<Key>(k);
        if (Input::GetKeyDown(key)) {
            ++keyDowns;
            lastKey = Input::KeyName(key);
        }
        if (Input::GetKeyUp(key)) ++keyUps;
        held = held || Input::GetKey(key);
    }
    // Counted once per frame however many keys are held: two keys held for 10 frames add 10, not
    // 20.
    if (held) ++keyHeldFrames;
    if (Input::scrollDelta() != 0) {
        // The sum keeps the sign, so a turn of 2 and then one of -2 leave 0.
        scrolled += Input::scrollDelta();
        scrollAt = Input::scrollPosition();
    }
    mouse = Input::mousePresent();
}

void InputProbe::OnApplicationPause(bool pausing) {
    paused = pausing;
    if (pausing) {
        ++pauses;
        // Builds on the stored value, so it goes on counting across runs, unlike `pauses`.
        Prefs::SetInt("InputProbe.pauses", Prefs::GetInt("InputProbe.pauses") + 1);
    } else {
        ++resumes;
    }
}

void InputProbe::OnApplicationQuit() {
    Prefs::SetInt("InputProbe.quits", Prefs::GetInt("InputProbe.quits") + 1);
    Prefs::SetInt("InputProbe.framesAtQuit", frames);
    Prefs::SetFloat("InputProbe.timeAtQuit", Time::time());
}

void InputProbe::Mark() {
    ++marks;
    // Stores the probe's own count, so a new probe's first Mark overwrites it with 1.
    Prefs::SetInt("InputProbe.marks", marks);
    Prefs::SetFloat("InputProbe.markTime", Time::time());
    Prefs::SetString("InputProbe.markedOn", object().name());
}

} // namespace th
