#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/input/Input.h"

namespace th {

// Where a gesture is in its life. A gesture waits in Possible; Began is its
// first report, Executing every later movement, Ended its last. Failed: the
// touches it was watching went away before it began, or another gesture that
// may not run beside it was already running. EndPending: a pinch whose first
// finger came up, waiting for the second. Ended and Failed go back to
// Possible at once.
enum class GestureState : std::uint8_t { Possible, Began, Executing, EndPending, Ended, Failed };

const char* GestureStateName(GestureState state);

class GestureRecognizer;

// A screen-wide gesture. Owned by whoever made it (a controller); the shared
// recogniser only refers to it while it is added, and a gesture leaves the
// recogniser when it is destroyed.
//
// Distances (the movement threshold) are in recogniser units: one unit is
// kPixelsPerUnit pixels of the 2688-pixel-high reference screen, scaled with
// the screen height, so a threshold means the same travel on every screen.
class Gesture {
public:
    static constexpr float kPixelsPerUnit = 100.0f;

    virtual ~Gesture();
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

    GestureState state() const { return state_; }
    // Fired at every state change, and at each update while executing (each
    // movement re-enters Executing), from the recogniser's frame step.
    Event<Gesture&> onStateChange;
    // Travel before the gesture begins. Pan default 0.2, scale default 0.15;
    // the game sets 0, so a touch begins the gesture as it comes down.
    float movementThreshold;
    // Runs at the same time as every other gesture. Two gestures run together
    // when either of them allows it; otherwise the later one fails.
    bool allowSimultaneous = false;
    // Screen pixels, origin bottom left.
    glm::vec2 focus() const { return focus_; }
    // Movement of the focus since the previous report (at Began: since the
    // touches came down).
    glm::vec2 focusDelta() const { return focusDelta_; }
    // The fingers this gesture follows now (touch ids as Input has them).
    int touchCount() const { return touchCount_; }

protected:
    explicit Gesture(float threshold) : movementThreshold(threshold) {}

    friend class GestureRecognizer;
    static constexpr int kMaxTouches = 2;

    // One frame of input. Reports through SetState; stops as soon as the
    // gesture is no longer added (a listener may remove it).
    virtual void Process(const std::vector<Touch>& touches) = 0;
    // Forgets its touches and goes back to Possible without reporting.
    virtual void Clear();

    // Changes the state and reports it. False once the gesture has left the
    // recogniser (the caller stops there).
    bool SetState(GestureState s);
    bool Added() const { return recognizer_ != nullptr; }
    // A running gesture that this one may not run beside.
    bool Blocked() const;
    bool Running() const {
        return state_ == GestureState::Began || state_ == GestureState::Executing || state_ == GestureState::EndPending;
    }
    // The threshold in pixels on this screen.
    float ThresholdPixels() const;

    // Touch bookkeeping shared by the kinds.
    bool Holds(int fingerId) const;
    void Hold(int fingerId);
    void Drop(int fingerId);
    // A touch this gesture may take: it began this frame and no widget has it.
    static bool Free(const Touch& t);
    // The held touch's entry in this frame's list, or null when it is gone
    // (ended last frame, or the input was reset under it).
    static const Touch* Find(const std::vector<Touch>& touches, int fingerId);
    // Gone, lifted, or taken by a widget since it was held.
    static bool Lost(const Touch* t);

    GestureState state_ = GestureState::Possible;
    glm::vec2 focus_{0};
    glm::vec2 focusDelta_{0};
    std::array<int, kMaxTouches> touches_{};
    int touchCount_ = 0;

private:
    GestureRecognizer* recognizer_ = nullptr;
};

// One finger dragging.
class PanGesture : public Gesture {
public:
    static constexpr float kDefaultThreshold = 0.2f;
    PanGesture() : Gesture(kDefaultThreshold) {}

protected:
    void Process(const std::vector<Touch>& touches) override;

private:
    glm::vec2 start_{0};
};

// Exactly two fingers pinching; the mouse wheel reads as a pinch.
class ScaleGesture : public Gesture {
public:
    static constexpr float kDefaultThreshold = 0.15f;
    // One wheel notch scales by this much (up spreads, down pinches).
    static constexpr float kWheelStep = 1.1f;
    ScaleGesture() : Gesture(kDefaultThreshold) {}

    // This update's finger distance over the previous one.
    float scaleMultiplier() const { return scale_; }
    // m*z if m>1, 0 if m==1, -(1/m)*z if m<1; z = the recogniser's zoomSpeed().
    float zoomAmount() const;

protected:
    void Process(const std::vector<Touch>& touches) override;
    void Clear() override;

private:
    void ProcessWheel();
    bool Spread(const std::vector<Touch>& touches, glm::vec2& mid, float& distance) const;

    float scale_ = 1;
    glm::vec2 startFocus_{0};
    float startDistance_ = 0; // when the second finger came down
    float lastDistance_ = 0;  // at the previous report
    bool wheel_ = false;      // driven by the wheel rather than by fingers
};

// The one recogniser of the game. It steps once a frame, after input and the
// user interface have seen the frame's touches and before any frame update
// (GestureSystem, put into the current scene by the first Add), and reports
// each added gesture's changes in the order the gestures were added.
//
// A gesture takes only touches that begin while it is added and that no
// widget claimed (Input::IsClaimed); a touch a widget claims later is given
// up as if it had been lifted.
class GestureRecognizer {
public:
    static GestureRecognizer& Shared();

    void Add(Gesture& g);    // twice: nothing
    void Remove(Gesture& g); // a removed gesture reports nothing more
    bool Contains(const Gesture& g) const;
    // 1 on touch, 3 when a mouse is present (the wheel's pinch, or any pinch
    // on a machine with a mouse, moves three times as far).
    float zoomSpeed() const;
    static constexpr float kTouchZoomSpeed = 1.0f;
    static constexpr float kMouseZoomSpeed = 3.0f;

    // The frame step: reads Input for this frame and reports.
    void Step();
    // Removes every gesture without a report (a new launch).
    void Reset();

    // Added gestures in the order they came (null where one left mid-step).
    const std::vector<Gesture*>& gestures() const { return gestures_; }

private:
    GestureRecognizer();
    void Compact();

    std::vector<Gesture*> gestures_;
    int stepping_ = 0;
    bool holes_ = false;
};

} // namespace th
