#pragma once
#include "engine/ui/RectTransform.h"

namespace th {

// Edge insets of a rectangle stretched between its anchors: each value is how
// far that edge sits inside its anchor (positive inward). Only the one edge
// moves; the other coordinate of the same offset is kept.
struct QlRectTransformExtensions {
    // offsetMin.x = left
    static void SetLeft(RectTransform& rect, float left);
    // offsetMax.x = -right
    static void SetRight(RectTransform& rect, float right);
    // offsetMax.y = -top
    static void SetTop(RectTransform& rect, float top);
    // offsetMin.y = bottom
    static void SetBottom(RectTransform& rect, float bottom);
};

} // namespace th
