/*
 * Registers the grid type with its cell size and gap as fields.
 */
#include "engine/scene/Grid.h"

namespace th {

void Grid::Reflect(Fields<Grid>& f) {
    f.Field("cellSize", &Grid::cellSize).Field("cellGap", &Grid::cellGap);
}

TH_REGISTER_TYPE(Grid, void)

} // namespace th
