#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/Gesture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerHandler.h"
#include "game/core/QLBehaviour.h"

namespace th {

// Base of the touch controllers. A controller owns one gesture, made at its
// first start; the gesture is added to the shared recogniser exactly while
// the controller is enabled, and its reports go to OnGestureUpdated.
class ControlHandler : public QLBehaviour {
public:
    Gesture* gesture() const { return _gesture.get(); }
    // When false the joystick ignores every report.
    bool isControllable = true;

    // Hit-tests the user interface at `focus` (screen pixels) and hands the
    // hits, nearest first, to `results`; the list lives only for that call.
    // Without a user interface in the scene the list is empty.
    void Raycast(glm::vec2 focus, const std::function<void(const std::vector<RaycastResult>&)>& results);

    static void Reflect(Fields<ControlHandler>& f);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    virtual std::unique_ptr<Gesture> InitGesture() = 0; // the controller owns its gesture
    virtual void OnGestureUpdated(Gesture& g) = 0;

private:
    std::unique_ptr<Gesture> _gesture;
    PointerEventData _pointerEventData;
    std::vector<RaycastResult> _raycastResult;
};

} // namespace th
