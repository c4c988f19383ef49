#pragma once
#include <glm/glm.hpp>

namespace th {

// One finger as the event system sees it. Positions in screen pixels.
struct PointerEventData {
    int pointerId = 0;
    glm::vec2 position{0};
    glm::vec2 pressPosition{0};
    glm::vec2 delta{0}; // since the previous report
    bool dragging = false;
};

// Mixed into components that take touches. The event system gives a touch
// that begins over a widget to the nearest handler above the front-most hit
// that wants presses (buttons, toggles) and the nearest that wants drags
// (scroll views, scrollbars); the touch is then claimed from world controls.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool WantsPress() const { return false; }
    virtual bool WantsDrag() const { return false; }

    virtual void OnPointerDown(const PointerEventData&) {}
    // The finger moved onto (true) or off (false) the pressed widget.
    virtual void OnPointerHover(const PointerEventData&, bool /*over*/) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    // Released over the widget it went down on, without a drag.
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
};

} // namespace th
