/*
 * Moves one edge of a rectangle by rewriting its offset pair with the other coordinate read back.
 * Right and top are negated: an inset of 10 is stored as -10.
 */
#include "game/util/QlRectTransformExtensions.h"

namespace th {

void QlRectTransformExtensions::SetLeft(RectTransform& rect, float left) {
    rect.SetOffsetMin({left, rect.offsetMin().y});
}

void QlRectTransformExtensions::SetRight(RectTransform& rect, float right) {
    rect.SetOffsetMax({-right, rect.offsetMax().y});
}

void QlRectTransformExtensions::SetTop(RectTransform& rect, float top) {
    rect.SetOffsetMax({rect.offsetMax().x, -top});
}

void QlRectTransformExtensions::SetBottom(RectTransform& rect, float bottom) {
    rect.SetOffsetMin({rect.offsetMin().x, bottom});
}

} // namespace th
