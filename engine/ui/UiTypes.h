/*
 * Plain value types for UI geometry and text placement.
 */
#pragma once
#include <algorithm>

#include <glm/glm.hpp>

namespace th {

// An axis-aligned rectangle: lower-left corner and size.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // All four edges count as inside, so neighbours that share an edge both contain its points.
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    static UiRect FromMinMax(glm::vec2 lo, glm::vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
    UiRect Intersect(const UiRect& o) const {
        const glm::vec2 lo = glm::max(min(), o.min());
        // Capping at `lo` keeps the size from going negative: spans 0 to 10 and 20 to 30 give lo =
        // 20, hi = 20 and width 0.
        const glm::vec2 hi = glm::max(lo, glm::min(max(), o.max()));
        return FromMinMax(lo, hi);
    }
};

// Where a text sits in its box.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

} // namespace th
