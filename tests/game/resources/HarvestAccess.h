#pragma once
#include "engine/physics/Collider.h"
#include "game/resources/Harvest.h"

namespace th {

// Stands in for what picks the target and runs the harvest.
struct HarvestTestAccess {
    static void Run(Harvest& h, Collider* target, RoutineId routine) {
        h._currentHarvertCollider = target;
        h._harvestRoutine = routine;
    }
};

} // namespace th
