/*
 * Places active children by writing their anchors, sizes and positions through RectTransform,
 * which then moves their Transforms. Both layouts recompute everything from the current children
 * on each Rebuild and keep no state between calls, so added, removed or hidden children need no
 * notification. Values are compared before being set, so a settled layout makes no setter calls on
 * its children. Inactive children and those without a RectTransform take up no place.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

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
        // Spacing goes between placed children, so none is added before the first or after the
        // last.
        if (any) x += spacing;
        any = true;
        // Point anchors at the left middle: the child keeps its own size.
        const glm::vec2 anchor{0, 0.5f};
        if (rt->anchorMin() != anchor || rt->anchorMax() != anchor) rt->SetAnchors(anchor, anchor);
        const glm::vec2 size = rt->sizeDelta();
        // The pivot is placed, not the edge: at x = 10, a child 40 wide with pivot 0.5 goes to 30.
        // Vertically, the pivot term centres the child, and unequal padding shifts it: top 20 and
        // bottom 0 lower it by 10.
        const glm::vec2 at{x + size.x * rt->pivot().x, (bottom - top) * 0.5f + size.y * (rt->pivot().y - 0.5f)};
        if (rt->anchoredPosition() != at) rt->SetAnchoredPosition(at);
        x += size.x;
    }
    if (!fitWidth) return;
    // With no children placed this is just the left and right padding.
    const float width = x + right;
    const UiRect r = self->rect();
    if (r.width != width) self->SetSize({width, r.height});
}

void GridLayoutGroup::Reflect(Fields<GridLayoutGroup>& f) {
    f.Field("padding", &GridLayoutGroup::padding)
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("columns", &GridLayoutGroup::columns);
}
TH_REGISTER_TYPE(GridLayoutGroup, void)

void GridLayoutGroup::Rebuild() {
    if (!GetComponent<RectTransform>()) return;
    const int perRow = std::max(1, columns);
    int count = 0;
    for (const Transform* t : transform().children())
        if (t->object().activeSelf() && t->object().GetComponent<RectTransform>()) ++count;
    if (count == 0) return;
    // A single short row is centred by its real number of columns, not by the full row length.
    const int cols = std::min(count, perRow);
    // Rounds up: 7 children at 3 to a row give (7 + 2) / 3 = 3 rows.
    const int rows = (count + perRow - 1) / perRow;
    const glm::vec2 block{cols * cellSize.x + (cols - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
    const float left = padding.x, right = padding.y, top = padding.z, bottom = padding.w;
    // The top left corner of the block, from the centre of the object.
    const glm::vec2 origin{(left - right) * 0.5f - block.x * 0.5f, (bottom - top) * 0.5f + block.y * 0.5f};
    const glm::vec2 anchor{0.5f, 0.5f};
    int i = 0;
    for (const Transform* t : transform().children()) {
        SceneObject& child = t->object();
        if (!child.activeSelf()) continue;
        RectTransform* rt = child.GetComponent<RectTransform>();
        if (!rt) continue;
        const int col = i % perRow, row = i / perRow;
        ++i;
        if (rt->anchorMin() != anchor || rt->anchorMax() != anchor) rt->SetAnchors(anchor, anchor);
        if (rt->sizeDelta() != cellSize) rt->SetSizeDelta(cellSize);
        const glm::vec2 corner{origin.x + col * (cellSize.x + spacing.x), origin.y - row * (cellSize.y + spacing.y)};
        // The corner is the cell's top left and y points up, so the pivot lies (1 - pivot.y) of
        // the height below it.
        const glm::vec2 at{corner.x + cellSize.x * rt->pivot().x, corner.y - cellSize.y * (1 - rt->pivot().y)};
        if (rt->anchoredPosition() != at) rt->SetAnchoredPosition(at);
    }
}

} // namespace th
