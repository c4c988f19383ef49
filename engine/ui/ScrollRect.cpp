/*
 * Moves a content rectangle under a view by finger drag, inertia or a scrollbar, and keeps the
 * scrollbars' handles in step. Drag deltas and bar values both become a displacement in the view's
 * local space, which MoveContent applies before UpdateBars writes the resulting position back to
 * the bars. Bounds measures content and view in that same space, and the limits, normalized
 * position and handle sizes are computed from its two rectangles. A measurement goes stale as soon
 * as the content moves, so the clamping code calls Bounds again after a move.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/data/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace th {

void Scrollbar::Reflect(Fields<Scrollbar>& f) {
    f.Enum<Direction>({{"LeftToRight", Direction::LeftToRight},
                       {"RightToLeft", Direction::RightToLeft},
                       {"BottomToTop", Direction::BottomToTop},
                       {"TopToBottom", Direction::TopToBottom}})
        .Field("handleRect", &Scrollbar::handleRect)
        .Field("direction", &Scrollbar::direction)
        .Field("value", &Scrollbar::value_)
        .Field("size", &Scrollbar::size_)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps);
}
TH_REGISTER_TYPE(Scrollbar, Selectable)

void ScrollRect::Reflect(Fields<ScrollRect>& f) {
    f.Enum<MovementType>({{"Unrestricted", MovementType::Unrestricted},
                          {"Elastic", MovementType::Elastic},
                          {"Clamped", MovementType::Clamped}})
        .Field("content", &ScrollRect::content_)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("movementType", &ScrollRect::movementType)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("horizontalScrollbar", &ScrollRect::horizontalScrollbar_)
        .Field("verticalScrollbar", &ScrollRect::verticalScrollbar_);
}
TH_REGISTER_TYPE(ScrollRect, void)

// ----------------------------------------------------------------- Scrollbar

float Scrollbar::Quantize(float v) const {
    v = Math::Clamp01(v);
    // numberOfSteps counts the stops including both ends, so there is one interval fewer: with 5
    // steps, 0.3 * 4 = 1.2 rounds to 1 and gives 0.25. A count of 1 has to skip this, since it
    // would divide by zero.
    if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    return v;
}

void Scrollbar::SetValue(float v) {
    v = Quantize(v);
    // Compared after quantizing, so a change that lands on the same step raises no event.
    if (v == value_) return;
    value_ = v;
    UpdateHandle();
    onValueChanged.Invoke(v);
}

// UpdateBars uses this to mirror the content's position; going through SetValue would send that
// position back to the scroll view as a request to move.
void Scrollbar::SetValueWithoutNotify(float v) {
    value_ = Quantize(v);
    UpdateHandle();
}

void Scrollbar::SetSize(float s) {
    s = Math::Clamp01(s);
    if (s == size_) return;
    size_ = s;
    UpdateHandle();
}

void Scrollbar::Awake() {
    // Reflect binds value_ directly, so a value set that way has not been through Quantize yet.
    value_ = Quantize(value_);
    UpdateHandle();
}

void Scrollbar::UpdateHandle() {
    RectTransform* h = handleRect.Get();
    if (!h) return;
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // The handle covers size_ of the bar, leaving 1 - size_ for its start to travel. Value 0.5
    // with size 0.2 starts at 0.4 and ends at 0.6; value 0 in a reversed direction starts at 0.8
    // and ends at 1.
    const float start = (reverse ? 1 - value_ : value_) * (1 - size_);
    if (horizontal())
        h->SetAnchors({start, 0}, {start + size_, 1});
    else
        h->SetAnchors({0, start}, {1, start + size_});
}

void Scrollbar::OnDrag(const PointerEventData& e) {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt || size_ >= 1) return;
    // The finger's travel in the bar's own units, along its axis.
    const glm::mat4 inv = glm::inverse(transform().localToWorldMatrix());
    // The mat3 drops the translation, because a delta is a displacement and not a point.
    const glm::vec3 d = glm::mat3(inv) * glm::vec3(e.delta, 0);
    const UiRect r = rt->rect();
    // Only the part of the bar the handle does not cover counts as travel: on a bar 200 long with
    // size 0.25 that is 150, so a drag of 30 changes the value by 0.2.
    const float length = (horizontal() ? r.width : r.height) * (1 - size_);
    if (length <= 0) return;
    float dv = (horizontal() ? d.x : d.y) / length;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) dv = -dv;
    SetValue(value_ + dv);
}

// ---------------------------------------------------------------- ScrollRect

RectTransform* ScrollRect::view() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

void ScrollRect::Awake() {}

void ScrollRect::OnEnable() {
    Listen(true);
}
void ScrollRect::OnDisable() {
    Listen(false);
    // A flag left set by a drag cut short would keep LateUpdate from moving the content after the
    // next enable.
    dragging_ = false;
    velocity_ = {0, 0};
}
void ScrollRect::OnDestroy() {
    Listen(false);
}

// Hooks are removed through listenedH_ and listenedV_, not the current bar fields, because the
// setters have already overwritten those. Removing first also makes repeated calls harmless:
// Listen(true) twice leaves one registration per bar.
void ScrollRect::Listen(bool on) {
    if (Scrollbar* h = listenedH_.Get()) h->onValueChanged.RemoveListener(this, &ScrollRect::OnHorizontalBar);
    if (Scrollbar* v = listenedV_.Get()) v->onValueChanged.RemoveListener(this, &ScrollRect::OnVerticalBar);
    listenedH_.Reset();
    listenedV_.Reset();
    if (!on) return;
    if (Scrollbar* h = horizontalScrollbar_.Get()) {
        h->onValueChanged.AddListener(this, &ScrollRect::OnHorizontalBar);
        listenedH_ = h;
    }
    if (Scrollbar* v = verticalScrollbar_.Get()) {
        v->onValueChanged.AddListener(this, &ScrollRect::OnVerticalBar);
        listenedV_ = v;
    }
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* bar) {
    horizontalScrollbar_ = bar;
    // While inactive the bar is only stored; OnEnable hooks it up later.
    if (isActiveAndEnabled()) Listen(true);
    UpdateBars();
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* bar) {
    verticalScrollbar_ = bar;
    if (isActiveAndEnabled()) Listen(true);
    UpdateBars();
}

void ScrollRect::SetContent(RectTransform* content) {
    content_ = content;
    velocity_ = {0, 0};
    // The negative x marks the position as unknown, so the next UpdateBars records the new
    // content's position without raising onValueChanged.
    lastNormalized_ = {-1, -1};
    UpdateBars();
}

void ScrollRect::Bounds(UiRect& cb, UiRect& vb) {
    RectTransform* v = view();
    RectTransform* c = content_.Get();
    vb = v ? v->rect() : UiRect{};
    if (!v || !c) {
        // With either rectangle missing, the content reads as exactly filling the view, which
        // gives no overshoot and a normalized position of 0.
        cb = vb;
        return;
    }
    v->SyncUp();
    const auto corners = c->GetWorldCorners();
    // The world corners are brought into view space and boxed by min and max, so rotated or scaled
    // content still yields an axis-aligned rectangle.
    const glm::mat4 toView = glm::inverse(v->transform().localToWorldMatrix());
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const auto& w : corners) {
        const glm::vec2 p(toView * glm::vec4(w, 1));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    cb = UiRect::FromMinMax(lo, hi);
}

glm::vec2 ScrollRect::Overshoot(const UiRect& cb, const UiRect& vb) const {
    glm::vec2 o{0, 0};
    if (movementType == MovementType::Unrestricted) return o;
    // x: the content's left edge between (view right - width) and view left;
    // content narrower than the view rests at the left. y likewise, resting at the top.
    const float xHi = vb.x, xLo = std::min(vb.x, vb.x + vb.width - cb.width);
    // Positive means too far right, negative too far left. For a view at 0, 100 wide, and content
    // 300 wide, the left edge may lie from -200 to 0: at 20 the overshoot is 20, at -230 it is
    // -30. Subtracting the result brings the content back to the limit.
    o.x = cb.x - std::clamp(cb.x, xLo, xHi);
    const float yTop = vb.y + vb.height - cb.height;
    const float yLo = std::min(vb.y, yTop), yHi = cb.height > vb.height ? vb.y : yTop;
    o.y = cb.y - std::clamp(cb.y, yLo, std::max(yLo, yHi));
    if (!horizontal) o.x = 0;
    if (!vertical) o.y = 0;
    return o;
}

void ScrollRect::MoveContent(glm::vec2 d) {
    RectTransform* c = content_.Get();
    RectTransform* v = view();
    if (!c || !v || (d.x == 0 && d.y == 0)) return;
    // The displacement goes from view space to world and then into the space of the content's
    // parent, so differing scales or rotations between the two do not distort the movement.
    const glm::vec3 world = glm::mat3(v->transform().localToWorldMatrix()) * glm::vec3(d, 0);
    glm::vec3 local = world;
    if (const Transform* p = c->transform().parent()) local = glm::mat3(glm::inverse(p->localToWorldMatrix())) * world;
    c->SetAnchoredPosition(c->anchoredPosition() + glm::vec2(local));
}

glm::vec2 ScrollRect::normalizedPosition() {
    UiRect cb, vb;
    Bounds(cb, vb);
    glm::vec2 n;
    // Content 300 wide at -50 in a view 100 wide at 0 gives 50 / 200 = 0.25. The first branch
    // keeps the divisor above zero. The result is not clamped, so content pulled past an edge
    // reads below 0 or above 1.
    n.x = cb.width <= vb.width ? (vb.x > cb.x + 0.001f ? 1.0f : 0.0f) : (vb.x - cb.x) / (cb.width - vb.width);
    n.y = cb.height <= vb.height ? (vb.y > cb.y + 0.001f ? 1.0f : 0.0f) : (vb.y - cb.y) / (cb.height - vb.height);
    return n;
}

void ScrollRect::SetNormalized(int axis, float value) {
    // Ignores calls that arrive while UpdateBars is writing to the bars, which would otherwise
    // move the content from inside its own update.
    if (updatingBars_) return;
    UiRect cb, vb;
    Bounds(cb, vb);
    glm::vec2 d{0, 0};
    if (axis == 0) {
        // The inverse of normalizedPosition: 0.25 with 200 of spare width puts the left edge at
        // -50.
        const float target = vb.x - value * std::max(0.0f, cb.width - vb.width);
        d.x = target - cb.x;
    } else {
        const float target = vb.y - value * std::max(0.0f, cb.height - vb.height);
        d.y = target - cb.y;
    }
    // Stops inertia on this axis, or LateUpdate would carry the content away from the position
    // just set.
    velocity_[axis] = 0;
    MoveContent(d);
    UpdateBars();
}

void ScrollRect::UpdateBars() {
    if (!content_.Get() || !view()) return;
    UiRect cb, vb;
    Bounds(cb, vb);
    const glm::vec2 n = normalizedPosition();
    updatingBars_ = true;
    if (Scrollbar* h = horizontalScrollbar_.Get()) {
        h->SetSize(cb.width > 0 ? std::min(1.0f, vb.width / cb.width) : 1.0f);
        h->SetValueWithoutNotify(n.x);
    }
    if (Scrollbar* v = verticalScrollbar_.Get()) {
        v->SetSize(cb.height > 0 ? std::min(1.0f, vb.height / cb.height) : 1.0f);
        v->SetValueWithoutNotify(n.y);
    }
    updatingBars_ = false;
    // The event goes out after the guard is lowered and lastNormalized_ is stored, so a listener
    // can set a new position from inside it.
    if (n != lastNormalized_) {
        const bool first = lastNormalized_.x < 0;
        lastNormalized_ = n;
        if (!first) onValueChanged.Invoke(n);
    }
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    dragging_ = true;
    velocity_ = {0, 0};
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* v = view();
    if (!v || !content_.Get()) return;
    glm::vec2 d(glm::mat3(glm::inverse(v->transform().localToWorldMatrix())) * glm::vec3(e.delta, 0));
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    UiRect cb, vb;
    Bounds(cb, vb);
    const glm::vec2 over = Overshoot(cb, vb);
    for (int a = 0; a < 2; ++a) {
        // Equal signs mean the drag leads further out, so pulling back runs at full speed. The
        // overshoot is taken before the move, so the step that crosses the edge is not slowed.
        if (movementType == MovementType::Elastic && over[a] != 0 && (d[a] > 0) == (over[a] > 0)) {
            // Past the edge the content follows the finger at half speed.
            d[a] *= 0.5f;
        }
    }
    MoveContent(d);
    if (movementType == MovementType::Clamped) {
        Bounds(cb, vb);
        MoveContent(-Overshoot(cb, vb));
    }
    const float dt = std::max(Time::unscaledDeltaTime(), 1e-4f);
    // Blends 60% of the newest speed with 40% of the old to smooth uneven samples: from rest, 10
    // units in 0.02 s is 500 per second and stores 300. The floor on dt avoids dividing by zero.
    velocity_ = glm::mix(velocity_, d / dt, 0.6f);
    UpdateBars();
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    dragging_ = false;
    if (!inertia) velocity_ = {0, 0};
}

void ScrollRect::LateUpdate() {
    if (!content_.Get()) return;
    const float dt = Time::unscaledDeltaTime();
    if (!dragging_ && dt > 0) {
        UiRect cb, vb;
        Bounds(cb, vb);
        glm::vec2 over = Overshoot(cb, vb);
        glm::vec2 move{0, 0};
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && over[a] != 0) {
                // Spring back to the edge.
                velocity_[a] = 0;
                // Exponential easing closes the same share of the gap per unit of time at any
                // frame rate. With elasticity 0.1 and a 1/60 s frame, k is about 0.28. Gaps under
                // half a unit close at once, as the easing alone would only approach the edge.
                const float k = 1.0f - std::exp(-dt / std::max(0.01f, elasticity * 0.5f));
                move[a] = std::abs(over[a]) < 0.5f ? -over[a] : -over[a] * k;
            } else if (inertia && velocity_[a] != 0) {
                // Elastic movement is not limited here: content may glide past the edge, and the
                // next frame's spring branch stops and returns it.
                move[a] = velocity_[a] * dt;
                // Raising the rate to dt makes the decay independent of frame rate: two
                // half-second steps at 0.135 keep about 0.367 each, together 0.135. Speeds below 1
                // are cut to zero to end the long tail.
                velocity_[a] *= std::pow(decelerationRate, dt);
                if (std::abs(velocity_[a]) < 1) velocity_[a] = 0;
            } else {
                velocity_[a] = 0;
            }
        }
        MoveContent(move);
        if (movementType == MovementType::Clamped) {
            // Measured again because MoveContent has made cb and over stale.
            Bounds(cb, vb);
            over = Overshoot(cb, vb);
            if (over != glm::vec2(0)) {
                MoveContent(-over);
                velocity_ = {0, 0};
            }
        }
    }
    // Runs during drags and at rest too, so a change in the content's size or position made
    // elsewhere still reaches the bars.
    UpdateBars();
}

} // namespace th
