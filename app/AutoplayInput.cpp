/*
 * Turns taps, drags and joystick pushes into raw touch events, with one finger for the stick and
 * another for taps and drags. Tap and Drag send the touch down at once and set a phase, which
 * BeforeFrame then carries forward one step per call until it is Idle again. The stick has no
 * phase: Steer acts directly, and a tap or drag lifts it first.
 */
#include "app/AutoplayInput.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/input/Input.h"

namespace th {

void AutoplayInput::BeforeFrame() {
    switch (phase_) {
    case Phase::Idle:
        return;
    case Phase::TapUp:
        Input::TouchUp(kTapFinger);
        tapDown_ = false;
        phase_ = Phase::Settle;
        return;
    case Phase::Settle:
        // The frame after the finger came up has run: what the tap did shows now.
        phase_ = Phase::Idle;
        return;
    case Phase::Dragging: {
        ++dragStep_;
        // The step is counted before dividing, so a 4-frame drag moves to 0.25, 0.5, 0.75 and 1 of
        // the way and ends exactly on `to_`.
        const float t = static_cast<float>(dragStep_) / static_cast<float>(dragFrames_);
        Input::TouchMove(kTapFinger, from_ + (to_ - from_) * t);
        if (dragStep_ >= dragFrames_) phase_ = Phase::DragUp;
        return;
    }
    case Phase::DragUp:
        Input::TouchUp(kTapFinger);
        tapDown_ = false;
        phase_ = Phase::Settle;
        return;
    }
}

void AutoplayInput::Tap(glm::vec2 at) {
    ReleaseStick();
    if (tapDown_) Input::TouchUp(kTapFinger);
    Input::TouchDown(kTapFinger, at);
    tapDown_ = true;
    phase_ = Phase::TapUp;
}

void AutoplayInput::Drag(glm::vec2 from, glm::vec2 to, int frames) {
    ReleaseStick();
    if (tapDown_) Input::TouchUp(kTapFinger);
    Input::TouchDown(kTapFinger, from);
    tapDown_ = true;
    from_ = from;
    to_ = to;
    dragFrames_ = std::max(1, frames);
    dragStep_ = 0;
    phase_ = Phase::Dragging;
}

void AutoplayInput::Steer(glm::vec2 anchor, glm::vec2 direction, float radius) {
    const float length = glm::length(direction);
    // One factor both normalises and stretches: direction (3, 4) with radius 50 gives the offset
    // (30, 40). A near-zero direction rests on the anchor, avoiding a division by zero.
    const glm::vec2 at = length > 1e-6f ? anchor + direction * (radius / length) : anchor;
    if (!stickDown_) {
        // Down at the anchor: the floating joystick's base comes up there.
        Input::TouchDown(kStickFinger, anchor);
        stickDown_ = true;
        stickAt_ = anchor;
        return;
    }
    // The joystick hears only moves; a still finger keeps its last heading.
    if (glm::distance(at, stickAt_) < 0.5f) return;
    Input::TouchMove(kStickFinger, at);
    stickAt_ = at;
}

void AutoplayInput::ReleaseStick() {
    if (!stickDown_) return;
    Input::TouchUp(kStickFinger);
    stickDown_ = false;
}

void AutoplayInput::ReleaseAll() {
    ReleaseStick();
    if (tapDown_) Input::TouchUp(kTapFinger);
    tapDown_ = false;
    phase_ = Phase::Idle;
}

} // namespace th
