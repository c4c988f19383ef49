/*
 * Computes widget rectangles from anchors and keeps each Transform's local position in step with
 * them. Sizes are worked out on demand by walking up the parents, while positions are written by
 * Sync, which remembers what it wrote. Absorb compares that record with the Transform and folds an
 * outside move into the anchored position. Setters therefore absorb first, change their field,
 * then sync. Children aren't synced by a parent's setter; they follow when their own Sync runs.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Math.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"

namespace th {

void RectTransform::Reflect(Fields<RectTransform>& f) {
    f.Field("anchorMin", &RectTransform::anchorMin_)
        .Field("anchorMax", &RectTransform::anchorMax_)
        .Field("anchoredPosition", &RectTransform::anchoredPosition_)
        .Field("sizeDelta", &RectTransform::sizeDelta_)
        .Field("pivot", &RectTransform::pivot_);
}
TH_REGISTER_TYPE(RectTransform, void)

namespace {
bool Same(glm::vec2 a, glm::vec2 b) {
    return a.x == b.x && a.y == b.y;
}
} // namespace

RectTransform* RectTransform::parentRect() const {
    const Transform* p = transform().parent();
    return p ? p->object().GetComponent<RectTransform>() : nullptr;
}

glm::vec2 RectTransform::anchoredPosition() const {
    // Before the first Sync there is no written position to compare with. Afterwards, a move not
    // yet absorbed is included in the result.
    if (!applied_) return anchoredPosition_;
    const glm::vec3& lp = transform().localPosition();
    return anchoredPosition_ + (glm::vec2(lp.x, lp.y) - appliedLocal_);
}

UiRect RectTransform::rect() const {
    glm::vec2 size = sizeDelta_;
    if (const RectTransform* p = parentRect()) {
        // Anchors 0 to 1 in a parent 400 wide with a sizeDelta of -40 give a width of 360.
        size += p->rect().size() * (anchorMax_ - anchorMin_);
    } else if (const Canvas* c = object().GetComponent<Canvas>(); c && c->isScreenSpace()) {
        // A screen-space canvas without a parent rectangle takes the screen size and ignores
        // sizeDelta.
        size = c->screenSize();
    }
    return {-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y};
}

glm::vec2 RectTransform::AnchorReference(const RectTransform& parent) const {
    const UiRect pr = parent.rect();
    const glm::vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return pr.min() + pr.size() * anchor;
}

// Without this step, the next Sync would overwrite a move made directly on the Transform. If
// layout wrote x = 50 and the object is now at 60, anchoredPosition grows by 10; recording 60
// keeps a second call from adding it again.
void RectTransform::Absorb() {
    if (!applied_) return;
    const glm::vec3& lp = transform().localPosition();
    const glm::vec2 now(lp.x, lp.y);
    if (!Same(now, appliedLocal_)) {
        anchoredPosition_ += now - appliedLocal_;
        appliedLocal_ = now;
    }
}

void RectTransform::Sync(const RectTransform* parent) {
    if (!parent) {
        if (Canvas* c = object().GetComponent<Canvas>(); c && c->isScreenSpace() && c->isRootCanvas()) {
            c->UpdateRootTransform();
        }
        return;
    }
    Absorb();
    const glm::vec2 want = AnchorReference(*parent) + anchoredPosition_;
    const glm::vec3& lp = transform().localPosition();
    // The layout owns x and y; z is carried over untouched.
    if (!Same({lp.x, lp.y}, want)) transform().SetLocalPosition({want.x, want.y, lp.z});
    appliedLocal_ = want;
    applied_ = true;
}

// Ancestors go first, from the root down, so the chain of Transforms above is up to date before
// this one.
void RectTransform::SyncUp() {
    RectTransform* p = parentRect();
    if (p) p->SyncUp();
    Sync(p);
}

// A widget created under a canvas is placed at once; a canvas root is
// placed by the first layout (its render mode may still change before then).
void RectTransform::Awake() {
    if (parentRect()) SyncUp();
}
void RectTransform::OnEnable() {
    if (parentRect()) SyncUp();
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    Absorb();
    anchorMin_ = v;
    Sync(parentRect());
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
    Absorb();
    anchorMax_ = v;
    Sync(parentRect());
}
void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
    Absorb();
    anchorMin_ = min;
    anchorMax_ = max;
    Sync(parentRect());
}
void RectTransform::SetPivot(glm::vec2 v) {
    Absorb();
    pivot_ = v;
    Sync(parentRect());
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
    Absorb();
    sizeDelta_ = v;
    Sync(parentRect());
}
void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    // Absorbing matters even though the value is replaced next: it updates the record, so the
    // Absorb inside Sync doesn't add an older move to v.
    Absorb();
    anchoredPosition_ = v;
    Sync(parentRect());
}
void RectTransform::SetOffsetMin(glm::vec2 v) {
    Absorb();
    // The opposite edge must be read before sizeDelta changes, since it is derived from it. With
    // pivot 0.5, offsetMax 100 and v = 20, the size becomes 80 and the position 60, which leaves
    // offsetMax at 100.
    const glm::vec2 offMax = offsetMax();
    sizeDelta_ = offMax - v;
    anchoredPosition_ = v + sizeDelta_ * pivot_;
    Sync(parentRect());
}
void RectTransform::SetOffsetMax(glm::vec2 v) {
    Absorb();
    const glm::vec2 offMin = offsetMin();
    sizeDelta_ = v - offMin;
    anchoredPosition_ = offMin + sizeDelta_ * pivot_;
    Sync(parentRect());
}
void RectTransform::SetSize(glm::vec2 size) {
    Absorb();
    glm::vec2 span{0, 0};
    if (const RectTransform* p = parentRect()) span = p->rect().size() * (anchorMax_ - anchorMin_);
    // Stretching anchors already supply the span: to be 300 wide across a parent of 400, sizeDelta
    // becomes -100.
    sizeDelta_ = size - span;
    Sync(parentRect());
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() {
    SyncUp();
    const UiRect r = rect();
    const glm::mat4& m = transform().localToWorldMatrix();
    auto at = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0, 1)); };
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

UiRect RectTransform::GetScreenRect() {
    const auto c = GetWorldCorners();
    glm::vec2 lo(c[0]), hi(c[0]);
    // Taking the extremes of all four corners keeps the bounds right when the widget is rotated or
    // has a negative scale.
    for (const auto& p : c) {
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return UiRect::FromMinMax(lo, hi);
}

} // namespace th
