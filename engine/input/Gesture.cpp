/*
 * Turns each frame's touches and wheel turns into pan and pinch state changes reported to
 * listeners. GestureRecognizer holds non-owning pointers, and Step hands the same touch list to
 * each gesture's Process in turn. Process takes free touches, waits for the movement threshold,
 * asks Blocked about the other gestures and reports through SetState. A listener may remove
 * gestures during a report, so Process returns once SetState gives false, and removal during a
 * step leaves null entries that Compact takes out afterwards.
 */
#include "engine/input/Gesture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/Screen.h"
#include "engine/input/GestureSystem.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {

// Two fingers closer than this give no scale: a distance of zero would make
// the multiplier, and the zoom, infinite.
constexpr float kMinSpreadPixels = 1.0f;

} // namespace

const char* GestureStateName(GestureState state) {
    switch (state) {
    case GestureState::Possible:
        return "Possible";
    case GestureState::Began:
        return "Began";
    case GestureState::Executing:
        return "Executing";
    case GestureState::EndPending:
        return "EndPending";
    case GestureState::Ended:
        return "Ended";
    case GestureState::Failed:
        return "Failed";
    }
    return "?";
}

// ---- Gesture ----------------------------------------------------------------

Gesture::~Gesture() {
    // Remove calls the virtual Clear, but the derived part is already destroyed here, so
    // Gesture::Clear is the one that runs.
    if (recognizer_) recognizer_->Remove(*this);
}

// Entries in touches_ stay behind; only the first touchCount_ of them mean anything.
void Gesture::Clear() {
    state_ = GestureState::Possible;
    focusDelta_ = {0, 0};
    touchCount_ = 0;
}

bool Gesture::SetState(GestureState s) {
    state_ = s;
    // The state is stored first, so listeners read the new one. They may also remove this gesture,
    // which is why membership is checked only after the call.
    onStateChange.Invoke(*this);
    return Added();
}

bool Gesture::Blocked() const {
    if (allowSimultaneous || !recognizer_) return false;
    for (const Gesture* g : recognizer_->gestures()) {
        // Running includes EndPending, so a pinch with one finger left still blocks others. The
        // null test skips holes left by removals during a step.
        if (g && g != this && g->Running() && !g->allowSimultaneous) return true;
    }
    return false;
}

float Gesture::ThresholdPixels() const {
    // A threshold of 0.2 is 20 pixels at the reference height and 10 on a screen half as high.
    return movementThreshold * kPixelsPerUnit * static_cast<float>(Screen::height()) /
           static_cast<float>(Screen::kReferenceHeight);
}

bool Gesture::Holds(int fingerId) const {
    for (int i = 0; i < touchCount_; ++i)
        if (touches_[static_cast<std::size_t>(i)] == fingerId) return true;
    return false;
}

void Gesture::Hold(int fingerId) {
    if (touchCount_ < kMaxTouches && !Holds(fingerId)) touches_[static_cast<std::size_t>(touchCount_++)] = fingerId;
}

void Gesture::Drop(int fingerId) {
    for (int i = 0; i < touchCount_; ++i) {
        if (touches_[static_cast<std::size_t>(i)] != fingerId) continue;
        // Closing the gap keeps the held ids at the front: when the first of two fingers goes, the
        // second moves to touches_[0].
        for (int j = i + 1; j < touchCount_; ++j)
            touches_[static_cast<std::size_t>(j - 1)] = touches_[static_cast<std::size_t>(j)];
        --touchCount_;
        return;
    }
}

bool Gesture::Free(const Touch& t) {
    // Input shows Began for one frame only, so a finger passed over or given up in that frame
    // can't be taken until it is pressed again.
    return t.phase == TouchPhase::Began && !Input::IsClaimed(t.fingerId);
}

const Touch* Gesture::Find(const std::vector<Touch>& touches, int fingerId) {
    for (const Touch& t : touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

bool Gesture::Lost(const Touch* t) {
    // The null test has to come first, as the others dereference the touch.
    return !t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled || Input::IsClaimed(t->fingerId);
}

// ---- PanGesture -------------------------------------------------------------

void PanGesture::Process(const std::vector<Touch>& touches) {
    if (touchCount_ == 1) {
        const Touch* t = Find(touches, touches_[0]);
        const bool lost = Lost(t);
        // The touch's last position counts, even in the frame it comes up
        // (a widget's touch excepted: that one is not ours any more).
        const bool usable = t && !Input::IsClaimed(t->fingerId);
        if (Running()) {
            // A finger that rests reports nothing. One that moves and lifts in the same frame
            // reports Executing here and Ended below.
            if (usable && t->position != focus_) {
                focusDelta_ = t->position - focus_;
                focus_ = t->position;
                if (!SetState(GestureState::Executing)) return;
            }
            if (!lost) return;
            // The touch is dropped before the report, so listeners see a touchCount of 0 at Ended.
            Drop(touches_[0]);
            if (!SetState(GestureState::Ended)) return;
            Clear();
            // Control then goes on to the idle loop, so another finger that came down this frame
            // can start a new pan at once.
            if (!SetState(GestureState::Possible)) return;
        } else if (lost) {
            Drop(touches_[0]);
            if (!SetState(GestureState::Failed)) return;
            Clear();
            if (!SetState(GestureState::Possible)) return;
        } else {
            if (glm::distance(t->position, start_) < ThresholdPixels()) return;
            // Began carries the whole travel so far: from (100, 100) to (130, 100) the delta is
            // (30, 0).
            focusDelta_ = t->position - start_;
            focus_ = t->position;
            if (Blocked()) {
                Drop(touches_[0]);
                if (!SetState(GestureState::Failed)) return;
                Clear();
                SetState(GestureState::Possible);
                return;
            }
            SetState(GestureState::Began);
            return;
        }
    }

    // Idle: the first touch that comes down on no widget.
    for (const Touch& t : touches) {
        if (!Free(t)) continue;
        Hold(t.fingerId);
        // Input keeps Began on a touch that moved in its first frame, so its travel is measured
        // from startPosition. With a threshold of 0 the test below never holds back, and the pan
        // begins in this frame.
        start_ = t.startPosition;
        focus_ = start_;
        focusDelta_ = {0, 0};
        if (glm::distance(t.position, start_) < ThresholdPixels()) return;
        focusDelta_ = t.position - start_;
        focus_ = t.position;
        if (Blocked()) {
            Drop(t.fingerId);
            if (!SetState(GestureState::Failed)) return;
            Clear();
            SetState(GestureState::Possible);
            return;
        }
        SetState(GestureState::Began);
        return;
    }
}

// ---- ScaleGesture -----------------------------------------------------------

float ScaleGesture::zoomAmount() const {
    const float m = scale_;
    const float z = GestureRecognizer::Shared().zoomSpeed();
    // Opposite pinches mirror each other: with z = 3, a multiplier of 1.25 gives 3.75 and 0.8
    // gives -3.75. Just off 1 the result is already close to z or -z, not to 0.
    if (m > 1) return m * z;
    if (m < 1) return -(1 / m) * z;
    return 0;
}

void ScaleGesture::Clear() {
    Gesture::Clear();
    scale_ = 1;
    startDistance_ = lastDistance_ = 0;
    wheel_ = false;
}

bool ScaleGesture::Spread(const std::vector<Touch>& touches, glm::vec2& mid, float& distance) const {
    // On failure `mid` and `distance` are left untouched, so use them only after true.
    if (touchCount_ != 2) return false;
    const Touch* a = Find(touches, touches_[0]);
    const Touch* b = Find(touches, touches_[1]);
    if (!a || !b || Input::IsClaimed(a->fingerId) || Input::IsClaimed(b->fingerId)) return false;
    mid = (a->position + b->position) * 0.5f;
    distance = glm::distance(a->position, b->position);
    return true;
}

void ScaleGesture::ProcessWheel() {
    const float notches = Input::scrollDelta();
    if (notches == 0) {
        if (!SetState(GestureState::Ended)) return;
        Clear();
        SetState(GestureState::Possible);
        return;
    }
    const glm::vec2 at = Input::scrollPosition();
    focusDelta_ = at - focus_;
    focus_ = at;
    // Two notches up give 1.21 and one down about 0.91; a power of a positive base can't turn
    // negative.
    scale_ = std::pow(kWheelStep, notches);
    SetState(GestureState::Executing);
}

void ScaleGesture::Process(const std::vector<Touch>& touches) {
    // While the wheel drives the gesture touches are not looked at, so a finger that comes down
    // meanwhile is not picked up.
    if (wheel_) {
        ProcessWheel();
        return;
    }

    glm::vec2 mid{0};
    float d = 0;
    // A running pinch follows its two fingers, their last positions included.
    if ((state_ == GestureState::Began || state_ == GestureState::Executing) && Spread(touches, mid, d) &&
        d >= kMinSpreadPixels) {
        // Each multiplier is relative to the previous report: 100, 120, 150 pixels give 1.2 and
        // then 1.25, together 1.5. The divisor is at least kMinSpreadPixels, since both places
        // that store a finger distance check that first.
        const float m = d / lastDistance_;
        if (m != 1 || mid != focus_) {
            scale_ = m;
            lastDistance_ = d;
            focusDelta_ = mid - focus_;
            focus_ = mid;
            if (!SetState(GestureState::Executing)) return;
        }
    }

    // Fingers that came up, went away or were taken by a widget.
    for (int i = touchCount_ - 1; i >= 0; --i) {
        const int id = touches_[static_cast<std::size_t>(i)];
        if (!Lost(Find(touches, id))) continue;
        Drop(id);
        // The first finger up moves a pinch to EndPending with a neutral scale. If both lift in
        // one frame, the next pass finds EndPending and reports Ended.
        if (state_ == GestureState::Began || state_ == GestureState::Executing) {
            scale_ = 1;
            focusDelta_ = {0, 0};
            if (!SetState(GestureState::EndPending)) return;
        }
        // A gesture that has not begun keeps its other finger and goes on waiting without a
        // report.
        if (touchCount_ > 0) continue;
        if (state_ == GestureState::EndPending) {
            if (!SetState(GestureState::Ended)) return;
        } else {
            if (!SetState(GestureState::Failed)) return;
        }
        Clear();
        if (!SetState(GestureState::Possible)) return;
    }

    // In EndPending no new finger may join; the remaining one has to go first.
    if (state_ != GestureState::Possible) return;

    // Waiting: gather two fingers that came down on no widget.
    bool gotSecond = false;
    for (const Touch& t : touches) {
        if (touchCount_ >= 2) break;
        if (!Free(t) || Holds(t.fingerId)) continue;
        Hold(t.fingerId);
        gotSecond = touchCount_ == 2;
    }
    if (touchCount_ == 0) {
        // The wheel is considered only while no finger is held.
        if (Input::scrollDelta() == 0) return;
        // The wheel reads as a pinch: it begins and scales in one frame and
        // ends in the first frame without a turn.
        focus_ = Input::scrollPosition();
        focusDelta_ = {0, 0};
        scale_ = 1;
        if (Blocked()) {
            if (!SetState(GestureState::Failed)) return;
            Clear();
            SetState(GestureState::Possible);
            return;
        }
        wheel_ = true;
        if (!SetState(GestureState::Began)) return;
        // Began went out with scale 1; this call reports the actual turn as Executing in the same
        // step.
        ProcessWheel();
        return;
    }
    if (!Spread(touches, mid, d)) return;
    // The baseline is taken when the pair becomes complete, so replacing a lost finger starts the
    // measurement afresh.
    if (gotSecond) {
        startDistance_ = d;
        startFocus_ = mid;
    }
    // Only a change in distance counts, so two fingers moving in parallel don't begin a pinch.
    // With a 15 pixel threshold, going from 200 to 210 waits, while 220 begins with a scale of
    // 1.1.
    if (std::abs(d - startDistance_) < ThresholdPixels()) return;
    if (d < kMinSpreadPixels || startDistance_ < kMinSpreadPixels) return;
    scale_ = d / startDistance_;
    lastDistance_ = d;
    focusDelta_ = mid - startFocus_;
    focus_ = mid;
    if (Blocked()) {
        // Lets go of both fingers at once, before Failed is reported.
        touchCount_ = 0;
        if (!SetState(GestureState::Failed)) return;
        Clear();
        SetState(GestureState::Possible);
        return;
    }
    SetState(GestureState::Began);
}

// ---- GestureRecognizer ------------------------------------------------------

GestureRecognizer::GestureRecognizer() {
    gestures_.reserve(16);
}

GestureRecognizer& GestureRecognizer::Shared() {
    static GestureRecognizer r;
    return r;
}

void GestureRecognizer::Add(Gesture& g) {
    // Adding again must return before Clear, which would silently reset a running gesture.
    if (g.recognizer_ == this) return;
    g.Clear();
    g.recognizer_ = this;
    gestures_.push_back(&g);
    // One system per scene is enough; a second would step the shared recogniser twice a frame.
    if (Scene* scene = Scene::Current(); scene && !scene->GetSystem<GestureSystem>()) {
        scene->AddSystem(std::make_unique<GestureSystem>());
    }
}

void GestureRecognizer::Remove(Gesture& g) {
    if (g.recognizer_ != this) return;
    // Cleared first, so that a Process now in the middle of a report gets false from SetState and
    // stops.
    g.recognizer_ = nullptr;
    g.Clear();
    const auto it = std::find(gestures_.begin(), gestures_.end(), &g);
    if (it == gestures_.end()) return;
    if (stepping_ > 0) {
        // The step walks by index: leave a hole, closed when it is done.
        *it = nullptr;
        holes_ = true;
    } else {
        gestures_.erase(it);
    }
}

bool GestureRecognizer::Contains(const Gesture& g) const {
    return g.recognizer_ == this;
}

float GestureRecognizer::zoomSpeed() const {
    return Input::mousePresent() ? kMouseZoomSpeed : kTouchZoomSpeed;
}

void GestureRecognizer::Step() {
    // A counter, not a flag: if a listener calls Step again, the inner call must not compact the
    // list the outer one is still walking.
    ++stepping_;
    // Gestures added by a listener during the step begin with the next one.
    const std::size_t n = gestures_.size();
    const std::vector<Touch>& touches = Input::touches();
    for (std::size_t i = 0; i < n; ++i) {
        // The slot is read afresh on each pass, because a listener may empty it, or make the
        // vector reallocate by adding a gesture.
        if (Gesture* g = gestures_[i]) g->Process(touches);
    }
    --stepping_;
    if (stepping_ == 0 && holes_) Compact();
}

void GestureRecognizer::Reset() {
    for (Gesture* g : gestures_) {
        if (!g) continue;
        g->recognizer_ = nullptr;
        g->Clear();
    }
    if (stepping_ > 0) {
        // The size has to stay as it is during a step, since Step goes on indexing up to its
        // starting count.
        std::fill(gestures_.begin(), gestures_.end(), nullptr);
        holes_ = true;
    } else {
        gestures_.clear();
    }
}

void GestureRecognizer::Compact() {
    std::erase(gestures_, nullptr);
    holes_ = false;
}

} // namespace th
