/*
 * Turns pointer events into a pressed look, and for buttons and toggles into click and value
 * events. Pointer handlers set held_ and pressed_, ApplyLook turns the state into a tint on the
 * target graphic, and Update eases visualScale_ toward the pressed or resting scale. Update also
 * reapplies the tint, so changes that bypass the setters still show. Button and Toggle add only
 * their click behaviour and check interactability again when the click arrives.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/data/Reflect.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace th {

void Selectable::Reflect(Fields<Selectable>& f) {
    f.Enum<Transition>({{"None", Transition::None},
                        {"ColorTint", Transition::ColorTint},
                        {"Scale", Transition::Scale},
                        {"ColorTintAndScale", Transition::ColorTintAndScale}})
        .Field("interactable", &Selectable::interactable_)
        .Field("transition", &Selectable::transition)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("pressedScale", &Selectable::pressedScale);
}
TH_REGISTER_TYPE(Selectable, void)

void Button::Reflect(Fields<Button>&) {}
TH_REGISTER_TYPE(Button, Selectable)

void Toggle::Reflect(Fields<Toggle>& f) {
    f.Field("isOn", &Toggle::isOn_)
        .Field("graphic", &Toggle::graphic)
        .Field("background", &Toggle::background)
        .Field("knob", &Toggle::knob)
        .Field("knobOffPosition", &Toggle::knobOffPosition)
        .Field("knobOnPosition", &Toggle::knobOnPosition)
        .Field("offColor", &Toggle::offColor)
        .Field("onColor", &Toggle::onColor);
}
TH_REGISTER_TYPE(Toggle, Selectable)

// ---------------------------------------------------------------- Selectable

Graphic* Selectable::target() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    if (!on) {
        // Both flags must go: with held_ left set, a later hover event would turn pressed_ back
        // on.
        pressed_ = false;
        held_ = false;
    }
    ApplyLook();
}

bool Selectable::IsInteractable() const {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    // The walk starts at this object itself, and a single blocking group at any level is enough to
    // refuse. A disabled CanvasGroup does not count.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (const CanvasGroup* g = t->object().GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) {
            return false;
        }
    }
    return true;
}

void Selectable::ApplyLook() {
    Graphic* g = target();
    if (!g) return;
    const bool tint = transition == Transition::ColorTint || transition == Transition::ColorTintAndScale;
    if (!tint) {
        // Written even though no tint is wanted, so that switching the transition away from
        // tinting clears the colour left behind.
        g->SetStateTint(Color::White());
        return;
    }
    // Not interactable outranks pressed, which outranks normal.
    if (!IsInteractable())
        g->SetStateTint(disabledColor);
    else if (pressed_)
        g->SetStateTint(pressedColor);
    else
        g->SetStateTint(normalColor);
}

void Selectable::OnEnable() {
    ApplyLook();
}

// Returns to rest at once instead of easing, so the widget does not reappear half pressed. The
// tint is written directly because ApplyLook could pick disabledColor here.
void Selectable::OnDisable() {
    pressed_ = held_ = false;
    visualScale_ = 1;
    if (Graphic* g = target()) g->SetStateTint(Color::White());
}

void Selectable::Update() {
    // The look follows interactable changes made through CanvasGroups too.
    ApplyLook();
    const bool scale = transition == Transition::Scale || transition == Transition::ColorTintAndScale;
    const float want = scale && pressed_ ? pressedScale : 1.0f;
    // A quick ease toward the target, frame-rate independent (~60 ms).
    const float k = 1.0f - std::exp(-Time::unscaledDeltaTime() / 0.035f);
    // At a 1/60 s frame k is about 0.38, so the first step from 1 toward 0.92 reaches about 0.97.
    visualScale_ += (want - visualScale_) * k;
    // The easing only approaches its target, so the last thousandth is snapped.
    if (std::abs(visualScale_ - want) < 0.001f) visualScale_ = want;
}

void Selectable::OnPointerDown(const PointerEventData&) {
    held_ = true;
    pressed_ = true;
    ApplyLook();
}

// Sliding off clears pressed_ but keeps held_, so sliding back on shows the press again. Without
// held_, a hover with no press behind it would look pressed.
void Selectable::OnPointerHover(const PointerEventData&, bool over) {
    pressed_ = held_ && over;
    ApplyLook();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    held_ = false;
    pressed_ = false;
    ApplyLook();
}

// -------------------------------------------------------------------- Button

Event<Button&> Button::onAnyClick;

void Button::OnPointerClick(const PointerEventData&) {
    // The state may have changed between the press and this click, so it is tested again.
    if (!IsInteractable()) return;
    onAnyClick.Invoke(*this);
    onClick.Invoke();
}

// -------------------------------------------------------------------- Toggle

void Toggle::Awake() {
    // Brings the visuals in line with the initial isOn_; SetIsOn would return early for an
    // unchanged value.
    ApplyState();
}

// State and visuals are updated before the event, so listeners see the new value. Setting the
// current value raises nothing, which stops two toggles that mirror each other from looping.
void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    ApplyState();
    onValueChanged.Invoke(on);
}

// Has no early return, so it also refreshes the visuals when the value is unchanged.
void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ApplyState();
}

// Each part is optional and skipped when unset. The knob is placed at its end position directly,
// without easing.
void Toggle::ApplyState() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
    if (Graphic* b = background.Get()) b->SetColor(isOn_ ? onColor : offColor);
    if (RectTransform* k = knob.Get()) k->SetAnchoredPosition(isOn_ ? knobOnPosition : knobOffPosition);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    // Goes through SetIsOn so that a click notifies listeners just as a change from code does.
    SetIsOn(!isOn_);
}

} // namespace th
