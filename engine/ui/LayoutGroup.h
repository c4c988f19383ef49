#pragma once
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;
class RectTransform;

// Lines up the active children of its object left to right, each at its own
// size, `spacing` apart inside `padding`, and centred in the height left by
// the padding. With `fitWidth` the object's own width follows the row, so a
// scroll view that has it as content scrolls exactly over its children.
// Children are re-laid every frame before the late updates (a scroll view's),
// so copies added under it line up on the frame they appear.
class HorizontalLayoutGroup : public Component {
public:
    // left, right, top, bottom, in canvas units.
    glm::vec4 padding{0, 0, 0, 0};
    float spacing = 0;
    bool fitWidth = true;

    // Lays the children out now.
    void Rebuild();

    static void Reflect(Fields<HorizontalLayoutGroup>& f);

protected:
    void OnEnable() override { Rebuild(); }
    void Update() override { Rebuild(); }
};

// Lays the active children of its object out in a grid, `columns` to a row,
// left to right then top to bottom, each given `cellSize` and `spacing`
// apart; the block is centred in the rectangle left by `padding`. Re-laid
// every frame before the late updates, like the horizontal row.
class GridLayoutGroup : public Component {
public:
    // left, right, top, bottom, in canvas units.
    glm::vec4 padding{0, 0, 0, 0};
    glm::vec2 cellSize{100, 100};
    glm::vec2 spacing{0, 0};
    int columns = 3; // below 1 counts as 1

    // Lays the children out now.
    void Rebuild();

    static void Reflect(Fields<GridLayoutGroup>& f);

protected:
    void OnEnable() override { Rebuild(); }
    void Update() override { Rebuild(); }
};

} // namespace th
