#include "game/player/Joystick.h"

#include <glm/geometric.hpp>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace th {

void Joystick::Reflect(Fields<Joystick>& f) {
    f.Field("iBg", &Joystick::iBg)
        .Field("iPoint", &Joystick::iPoint)
        .Field("isStatic", &Joystick::isStatic)
        .Field("_startPos", &Joystick::_startPos)
        .Field("_pos", &Joystick::_pos)
        .Field("_isPan", &Joystick::_isPan);
}

void Joystick::Awake() {
    ControlHandler::Awake();
    // Nothing is drawn until a finger comes down.
    ShowBase(_isPan);
}

void Joystick::OnDisable() {
    ControlHandler::OnDisable();
    // A drag cut short by disabling reports no ENDED, but its base must not
    // stay on the screen while the joystick is off.
    if (_isPan) {
        _isPan = false;
        ShowBase(false);
    }
}

std::unique_ptr<Gesture> Joystick::InitGesture() {
    auto pan = std::make_unique<PanGesture>();
    pan->movementThreshold = 0;
    return pan;
}

float Joystick::GetMaxDistance() const {
    return ScreenScaleH() * MAX_DISTANCE;
}

void Joystick::OnGestureUpdated(Gesture& g) {
    if (!isControllable) return;
    switch (g.state()) {
    case GestureState::Began:
        _isPan = true;
        _startPos = _pos = g.focus();
        OnUpdate(UiJoystick::e_Action::BEGAN);
        break;
    case GestureState::Executing:
        _pos = g.focus();
        OnUpdate(UiJoystick::e_Action::EXECUTING);
        break;
    case GestureState::Ended:
        if (!_isPan) break;
        _isPan = false;
        OnUpdate(UiJoystick::e_Action::ENDED);
        break;
    default:
        break;
    }
}

void Joystick::OnUpdate(UiJoystick::e_Action state) {
    // A floating base trails the finger at the maximum distance.
    if (!isStatic) {
        const glm::vec2 back = _startPos - _pos;
        const float d = GetMaxDistance();
        if (glm::dot(back, back) > d * d) _startPos = _pos + glm::normalize(back) * GetMaxDistance();
    }
    if (Image* bg = iBg.Get()) {
        ShowBase(_isPan);
        bg->transform().SetPosition({_startPos.x, _startPos.y, 0});
        // The knob stays inside the base's circle, even on a static joystick.
        glm::vec2 knob = _pos - _startPos;
        const float d = GetMaxDistance();
        if (glm::dot(knob, knob) > d * d) knob = glm::normalize(knob) * GetMaxDistance();
        if (Image* point = iPoint.Get())
            point->transform().SetPosition({_startPos.x + knob.x, _startPos.y + knob.y, 0});
    }
    _onMove.Invoke((_pos - _startPos) / ScreenScaleH() / MAX_DISTANCE, state);
}

void Joystick::ShowBase(bool shown) {
    Image* bg = iBg.Get();
    if (bg && bg->object().activeSelf() != shown) bg->object().SetActive(shown);
}

TH_REGISTER_TYPE(Joystick, ControlHandler)

} // namespace th
