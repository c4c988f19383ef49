/*
 * Turns the current screen size into a canvas scale and keeps the transform of a screen-space root
 * canvas in step with it. Nesting is not cached: each query walks up the Transform parents and
 * counts enabled canvases only, so enabling, disabling or moving a canvas shows in the next call.
 * While enabled, a canvas is registered with its scene's UiSystem and carries a rising number that
 * settles ties in drawing order.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/data/Reflect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace th {

void Canvas::Reflect(Fields<Canvas>& f) {
    f.Enum<RenderMode>({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay}, {"WorldSpace", RenderMode::WorldSpace}})
        .Enum<ScaleMode>({{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                          {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}})
        .Enum<ScreenMatchMode>({{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                                {"Expand", ScreenMatchMode::Expand},
                                {"Shrink", ScreenMatchMode::Shrink}})
        .Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("screenMatchMode", &Canvas::screenMatchMode)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("scaleFactor", &Canvas::scaleFactor);
}
TH_REGISTER_TYPE(Canvas, void)

float Canvas::ComputeScale(ScaleMode mode, ScreenMatchMode match, glm::vec2 reference, glm::vec2 screen,
                           float matchWidthOrHeight, float constantScale) {
    // A reference side of zero or less cannot be divided by, so it falls back to the constant
    // scale, and a constant of zero or less becomes 1.
    if (mode == ScaleMode::ConstantPixelSize || reference.x <= 0 || reference.y <= 0) {
        return constantScale > 0 ? constantScale : 1.0f;
    }
    const float sx = screen.x / reference.x, sy = screen.y / reference.y;
    switch (match) {
    case ScreenMatchMode::Shrink:
        // A 1248 x 1344 screen gives sx = 1 and sy = 0.5, so the scale is 0.5 and the canvas
        // measures 2496 x 2688 units.
        return std::min(sx, sy);
    case ScreenMatchMode::Expand:
        return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight: {
        const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        // Blending the logarithms lets opposite ratios cancel: sx = 2, sy = 0.5 and t = 0.5 give
        // 1, where a plain average would give 1.25.
        return std::exp2(std::log2(sx) * (1 - t) + std::log2(sy) * t);
    }
    }
    return 1.0f;
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (const Canvas* c = t->object().GetComponent<Canvas>(); c && c->enabled()) return false;
    }
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        // The walk goes on to the top and the last match wins, so this is the topmost enabled
        // canvas, or this one when none is above.
        if (Canvas* c = t->object().GetComponent<Canvas>(); c && c->enabled()) root = c;
    }
    return root;
}

int Canvas::effectiveSortingOrder() const {
    if (isSortingUnit()) return sortingOrder;
    // A canvas that is no sorting unit has an enabled one above it, and the topmost of those is a
    // root, so this loop finds a unit.
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (const Canvas* c = t->object().GetComponent<Canvas>(); c && c->enabled() && c->isSortingUnit()) {
            return c->sortingOrder;
        }
    }
    return sortingOrder;
}

float Canvas::currentScaleFactor() const {
    return ComputeScale(scaleMode, screenMatchMode, referenceResolution, Screen::size(), matchWidthOrHeight,
                        scaleFactor);
}

glm::vec2 Canvas::screenSize() const {
    return Screen::size() / currentScaleFactor();
}

void Canvas::UpdateRootTransform() {
    if (!isScreenSpace() || !isRootCanvas()) return;
    Transform& t = transform();
    const float s = currentScaleFactor();
    const glm::vec2 half = Screen::size() * 0.5f;
    const glm::vec3 pos(half.x, half.y, 0);
    if (t.parent()) {
        // Under a plain object: place it in world terms all the same.
        if (t.position() != pos) t.SetPosition(pos);
    } else if (t.localPosition() != pos) {
        t.SetLocalPosition(pos);
    }
    // Setters run only on a difference, so an unchanged screen leaves the transform untouched.
    if (t.localScale() != glm::vec3(s)) t.SetLocalScale(glm::vec3(s));
    if (t.localRotation() != glm::quat(1, 0, 0, 0)) t.SetLocalRotation(glm::quat(1, 0, 0, 0));
}

RectTransform* Canvas::rectTransform() const {
    return GetComponent<RectTransform>();
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) object().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    UiSystem& ui = UiSystem::Of(scene());
    static std::uint64_t counter = 0;
    // The counter is shared by all canvases and starts at 1; enabling a canvas again gives it a
    // new, later number.
    enableOrder_ = ++counter;
    ui.Register(*this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = scene().GetSystem<UiSystem>()) ui->Unregister(*this);
}

} // namespace th
