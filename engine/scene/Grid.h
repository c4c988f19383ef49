#pragma once
#include <glm/vec3.hpp>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

// A scene's building grid: the size of one cell on each axis. Every
// component must be non-zero; snapping divides by them.
class Grid : public Component {
public:
    glm::vec3 cellSize{1, 1, 1};
    // The space between cells; kept with the grid, not used to snap.
    glm::vec3 cellGap{0, 0, 0};

    static void Reflect(Fields<Grid>& f);
};

} // namespace th
