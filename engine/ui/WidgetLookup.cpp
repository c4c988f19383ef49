/*
 * Finds the screen point at which automation can tap a widget, or says why there is none. The
 * checks run in turn and the first to fail writes whyNot and ends the search; on success whyNot is
 * left as it was. The raycast comes last, when the centre is known to be on the screen.
 */
#include "engine/ui/WidgetLookup.h"

#include "engine/core/Screen.h"
#include "engine/input/WidgetLocator.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace th {

std::optional<glm::vec2> LocateWidget(SceneObject& object, std::string& whyNot) {
    if (!object.activeInHierarchy()) {
        whyNot = object.Path() + " is inactive";
        return std::nullopt;
    }
    RectTransform* rt = object.GetComponent<RectTransform>();
    Graphic* graphic = object.GetComponent<Graphic>();
    Selectable* selectable = object.GetComponent<Selectable>();
    if (!rt || (!graphic && !selectable)) {
        whyNot = object.Path() + " is not a widget";
        return std::nullopt;
    }
    Canvas* canvas = object.GetComponentInParent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled() || !canvas->rootCanvas()->isActiveAndEnabled()) {
        whyNot = object.Path() + " is not on an enabled canvas";
        return std::nullopt;
    }
    if (!canvas->rootCanvas()->isScreenSpace()) {
        whyNot = object.Path() + " is on a world-space canvas";
        return std::nullopt;
    }
    // A disabled graphic rules the object out only when it has no Selectable.
    if (graphic && !graphic->enabled() && !selectable) {
        whyNot = object.Path() + " is disabled";
        return std::nullopt;
    }
    float alpha = graphic ? graphic->alpha() : 1.0f;
    // Enabled groups multiply from the object up to the root, so a single zero anywhere hides the
    // widget.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (const CanvasGroup* g = t->object().GetComponent<CanvasGroup>(); g && g->enabled()) alpha *= g->alpha;
    }
    if (alpha <= 0) {
        whyNot = object.Path() + " is fully transparent";
        return std::nullopt;
    }
    const UiRect r = rt->GetScreenRect();
    const glm::vec2 c = r.center();
    // Only the centre has to be on the screen. The far edges are excluded: at width 1080, x = 1080
    // fails.
    if (r.width <= 0 || r.height <= 0 || c.x < 0 || c.y < 0 || c.x >= static_cast<float>(Screen::width()) ||
        c.y >= static_cast<float>(Screen::height())) {
        whyNot = object.Path() + " is off-screen";
        return std::nullopt;
    }
    if (UiSystem* ui = object.scene() ? object.scene()->GetSystem<UiSystem>() : nullptr) {
        std::vector<RaycastResult> hits;
        ui->eventSystem().RaycastAll(c, hits);
        // The front hit may belong to a child, such as a label inside a button, and that does not
        // count as covering it.
        if (!hits.empty() && !hits.front().object->transform().IsChildOf(object.transform())) {
            whyNot = object.Path() + " is covered by " + hits.front().object->Path();
            return std::nullopt;
        }
    }
    return c;
}

namespace {
// Initialising this constant runs the registration at start-up; the returned value only serves the
// initialiser.
const bool kRegistered = [] {
    WidgetLocator::Set(&LocateWidget);
    return true;
}();
} // namespace

} // namespace th
