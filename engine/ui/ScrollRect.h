#pragma once
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTypes.h"

namespace th {

class RectTransform;

// A bar whose handle shows a scroll position: `value` runs from 0 (handle
// at the start: left, or bottom) to 1 (at the end); `size` is the handle's
// share of the bar. Setting the value moves the handle and reports it;
// dragging the bar moves the value.
class Scrollbar : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    int numberOfSteps = 0; // 0 or 1: continuous
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);
    bool horizontal() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft; }

    bool WantsPress() const override { return false; }
    bool WantsDrag() const override { return IsInteractable(); }
    void OnDrag(const PointerEventData& e) override;

    static void Reflect(Fields<Scrollbar>& f);

protected:
    void Awake() override;

private:
    float Quantize(float v) const;
    void UpdateHandle();

    float value_ = 0;
    float size_ = 0.2f;
};

// A scroll view: `content` moves inside `viewport` (its own rectangle when
// unset), which clips it when it carries a RectMask. A finger drag moves the
// content (horizontally and/or vertically), with inertia after release and
// an elastic or clamped edge. The normalized position runs from 0 (content's
// start edge at the viewport's start: first page) to 1 (its end edge at the
// viewport's end: last page); the scrollbars follow it and setting a
// scrollbar's value moves the content.
class ScrollRect : public Component, public PointerHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = false;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity kept after one second
    Event<glm::vec2> onValueChanged;

    RectTransform* content() const { return content_.Get(); }
    // Makes another node the content (the tab pages swap it); the scrollbars follow.
    void SetContent(RectTransform* content);
    Scrollbar* horizontalScrollbar() const { return horizontalScrollbar_.Get(); }
    void SetHorizontalScrollbar(Scrollbar* bar);
    Scrollbar* verticalScrollbar() const { return verticalScrollbar_.Get(); }
    void SetVerticalScrollbar(Scrollbar* bar);

    glm::vec2 normalizedPosition();
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalized(0, v); }
    void SetVerticalNormalizedPosition(float v) { SetNormalized(1, v); }
    glm::vec2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {0, 0}; }
    bool dragging() const { return dragging_; }

    bool WantsDrag() const override { return isActiveAndEnabled() && content_.Get() != nullptr; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;

    static void Reflect(Fields<ScrollRect>& f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    RectTransform* view() const;
    // Content and view bounds in the viewport's local space.
    void Bounds(UiRect& content, UiRect& view);
    // How far the content is past the allowed range, per axis (0 inside).
    glm::vec2 Overshoot(const UiRect& content, const UiRect& view) const;
    void MoveContent(glm::vec2 viewDelta);
    void SetNormalized(int axis, float v);
    void OnHorizontalBar(float v) { SetNormalized(0, v); }
    void OnVerticalBar(float v) { SetNormalized(1, v); }
    void Listen(bool on);
    void UpdateBars();

    Ref<RectTransform> content_;
    Ref<Scrollbar> horizontalScrollbar_;
    Ref<Scrollbar> verticalScrollbar_;
    Ref<Scrollbar> listenedH_, listenedV_;
    glm::vec2 velocity_{0, 0};
    glm::vec2 lastNormalized_{-1, -1};
    bool dragging_ = false;
    bool updatingBars_ = false;
};

} // namespace th
