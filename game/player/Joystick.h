#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/Event.h"
#include "engine/ui/Image.h"
#include "game/player/ControlHandler.h"

namespace th {

struct UiJoystick {
    enum class e_Action : std::int32_t { BEGAN = 0, EXECUTING = 1, ENDED = 2 };
};

// A virtual joystick anywhere on the screen: the base appears where the
// finger comes down and the knob follows the finger, never leaving the
// base's circle. A floating joystick drags its base behind a finger that
// goes further; a static one keeps it where the touch began. onMove reports
// the knob's offset in units of the maximum distance.
class Joystick : public ControlHandler {
public:
    // The knob's reach from the base, in pixels of the 2688-pixel-high reference screen.
    static constexpr float MAX_DISTANCE = 200.0f;

    // The base and the knob, in a screen-space canvas. Without a base nothing
    // is drawn, and onMove still reports.
    Ref<Image> iBg;
    Ref<Image> iPoint;
    bool isStatic = false;

    Event<glm::vec2, UiJoystick::e_Action>& onMove() { return _onMove; }
    // MAX_DISTANCE on this screen: 200 pixels 2688 high, 100 pixels 1344 high.
    float GetMaxDistance() const;
    // Places the images and reports onMove.
    void OnUpdate(UiJoystick::e_Action state);

    static void Reflect(Fields<Joystick>& f);

protected:
    void Awake() override;
    void OnDisable() override;
    std::unique_ptr<Gesture> InitGesture() override;
    void OnGestureUpdated(Gesture& g) override;

private:
    void ShowBase(bool shown);

    Event<glm::vec2, UiJoystick::e_Action> _onMove;
    glm::vec2 _startPos{0};
    glm::vec2 _pos{0};
    bool _isPan = false;
};

} // namespace th
