#pragma once
#include <glm/vec2.hpp>

namespace th {

// The autoplay's fingers. Everything the autoplay does to the game goes
// through the raw touch events of Input, the ones the window and the runner
// feed, so the game cannot tell it from a player.
//
// Call BeforeFrame once at the start of every frame's decision, before the
// frame runs: it carries on the gestures that take several frames. A tap is
// down in one frame and up in the next; a drag is down, one move a frame,
// then up. While one of those runs, `busy()` is true and the caller waits.
class AutoplayInput {
public:
    // The finger of the joystick and the one of taps and drags.
    static constexpr int kStickFinger = 0;
    static constexpr int kTapFinger = 1;

    void BeforeFrame();
    bool busy() const { return phase_ != Phase::Idle; }

    // A tap at a screen point (pixels, origin bottom left). The joystick's
    // finger comes up first.
    void Tap(glm::vec2 at);
    // A one-finger drag from `from` to `to` moving for `frames` frames (1 or more).
    void Drag(glm::vec2 from, glm::vec2 to, int frames);

    // The joystick: a finger held down at `anchor` and pushed `radius`
    // pixels toward `direction` (screen axes; need not be normalised). The
    // first call puts the finger down; later ones move it when it must move.
    void Steer(glm::vec2 anchor, glm::vec2 direction, float radius);
    void ReleaseStick();
    bool steering() const { return stickDown_; }

    // Lifts every finger at once, as the system does when the app goes to
    // the background.
    void ReleaseAll();

private:
    enum class Phase { Idle, TapUp, Settle, Dragging, DragUp };

    Phase phase_ = Phase::Idle;
    bool tapDown_ = false;
    glm::vec2 from_{0}, to_{0};
    int dragFrames_ = 0, dragStep_ = 0;

    bool stickDown_ = false;
    glm::vec2 stickAt_{0};
};

} // namespace th
