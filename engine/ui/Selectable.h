#pragma once
#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerHandler.h"

namespace th {

template <class T> class Fields;
class Graphic;
class RectTransform;

// Base of the widgets a finger presses. While pressed it tints its target
// graphic (`pressedColor`) and/or shrinks itself and its children about its
// centre (`pressedScale`, eased); when not interactable it shows
// `disabledColor` and ignores touches. Interactable also needs every
// CanvasGroup above to be interactable.
class Selectable : public Component, public PointerHandler {
public:
    enum class Transition { None, ColorTint, Scale, ColorTintAndScale };

    Transition transition = Transition::ColorTintAndScale;
    Ref<Graphic> targetGraphic; // null: the Graphic on this object
    Color normalColor = Color::White();
    Color pressedColor{0.82f, 0.82f, 0.82f, 1};
    Color disabledColor{0.62f, 0.62f, 0.62f, 0.85f};
    float pressedScale = 0.92f;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    // The press look's current scale (1 at rest).
    float visualScale() const { return visualScale_; }

    bool WantsPress() const override { return IsInteractable(); }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerHover(const PointerEventData&, bool over) override;
    void OnPointerUp(const PointerEventData&) override;

    static void Reflect(Fields<Selectable>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void ApplyLook();
    Graphic* target() const;

    bool interactable_ = true;
    bool pressed_ = false;
    bool held_ = false;
    float visualScale_ = 1;
};

// A push button: onClick fires when a finger that went down on it comes up
// over it, while it is interactable.
class Button : public Selectable {
public:
    Event<> onClick;
    // Every button's click, before its own listeners (the click sound).
    static Event<Button&> onAnyClick;

    void OnPointerClick(const PointerEventData&) override;

    static void Reflect(Fields<Button>& f);
};

// An on/off switch: a click flips isOn and reports the new value. The
// `graphic` (a checkmark) shows only while on; a `knob` slides between
// knobOffPosition and knobOnPosition; a `background` takes offColor/onColor.
class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic;
    Ref<Graphic> background;
    Ref<RectTransform> knob;
    glm::vec2 knobOffPosition{-40, 0};
    glm::vec2 knobOnPosition{40, 0};
    Color offColor{0.62f, 0.64f, 0.68f, 1};
    Color onColor{0.35f, 0.78f, 0.36f, 1};

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(const PointerEventData&) override;

    static void Reflect(Fields<Toggle>& f);

protected:
    void Awake() override;
    void ApplyState();

private:
    bool isOn_ = true;
};

} // namespace th
