/*
 * Ties a gesture's lifetime and registration to the component's own. Start asks the subclass for
 * the gesture, listens to it and registers it; from then on OnEnable and OnDisable add and remove
 * it. Raycast is separate and reuses one event record and one hit list between calls.
 */
#include "game/player/ControlHandler.h"

namespace th {

void ControlHandler::Reflect(Fields<ControlHandler>& f) {
    f.Field("isControllable", &ControlHandler::isControllable);
}

void ControlHandler::Start() {
    QLBehaviour::Start();
    _pointerEventData = PointerEventData{};
    _raycastResult.clear();
    _raycastResult.reserve(16);
    _gesture = InitGesture();
    // A subclass may return null: the controller then has no gesture, and enabling or disabling it
    // skips the recogniser.
    if (!_gesture) return;
    _gesture->onStateChange.AddListener(this, &ControlHandler::OnGestureUpdated);
    GestureRecognizer::Shared().Add(*_gesture);
}

void ControlHandler::OnEnable() {
    QLBehaviour::OnEnable();
    // Before the first start there is no gesture yet: the start step makes
    // and adds it.
    if (_gesture) GestureRecognizer::Shared().Add(*_gesture);
}

void ControlHandler::OnDisable() {
    QLBehaviour::OnDisable();
    if (_gesture) GestureRecognizer::Shared().Remove(*_gesture);
}

void ControlHandler::Raycast(glm::vec2 focus, const std::function<void(const std::vector<RaycastResult>&)>& results) {
    // The list is shared by all calls, so a `results` callback that calls Raycast again would
    // empty the list it is still reading.
    _raycastResult.clear();
    _pointerEventData.position = focus;
    if (EventSystem* events = EventSystem::current()) events->RaycastAll(_pointerEventData, _raycastResult);
    if (results) results(_raycastResult);
    _raycastResult.clear();
}

TH_REGISTER_TYPE(ControlHandler, QLBehaviour)

} // namespace th
