#include "engine/ui/LayoutGroup.h"

#include "engine/data/Reflect.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace th {

void HorizontalLayoutGroup::Reflect(Fields<HorizontalLayoutGroup>& f) {
    f.Field("padding", &HorizontalLayoutGroup::padding)
        .Field("spacing", &HorizontalLayoutGroup::spacing)
        .Field("fitWidth", &HorizontalLayoutGroup::fitWidth);
}
TH_REGISTER_TYPE(HorizontalLayoutGroup, void)

void HorizontalLayoutGroup::Rebuild() {
    RectTransform* self = GetComponent<RectTransform>();
    if (!self) return;
    const float left = padding.x, right = padding.y, top = padding.z, bottom = padding.w;
    float x = left;
    bool any = false;
    for (const Transform* t : transform().children()) {
        SceneObject& child = t->object();
        if (!child.activeSelf()) continue;
        RectTransform* rt = child.GetComponent<RectTransform>();
        if (!rt) continue;
        if (any) x += spacing;
        any = true;
        // Point anchors at the left middle: the child keeps its own size.
        const glm::vec2 anchor{0, 0.5f};
        if (rt->anchorMin() != anchor || rt->anchorMax() != anchor) rt->SetAnchors(anchor, anchor);
        const glm::vec2 size = rt->sizeDelta();
        const glm::vec2 at{x + size.x * rt->pivot().x, (bottom - top) * 0.5f + size.y * (rt->pivot().y - 0.5f)};
        if (rt->anchoredPosition() != at) rt->SetAnchoredPosition(at);
        x += size.x;
    }
    if (!fitWidth) return;
    const float width = x + right;
    const UiRect r = self->rect();
    if (r.width != width) self->SetSize({width, r.height});
}

} // namespace th
