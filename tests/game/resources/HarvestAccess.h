#pragma once
#include "engine/physics/Collider.h"
#include "game/resources/Harvest.h"
#include "game/resources/ImageFill.h"

namespace th {

struct HarvestTestAccess {
    // Stands in for what picks the target and runs the harvest. The
    // harvester's own detection would undo a stand-in at its next physics
    // step, so it is off while one stands.
    static void Run(Harvest& h, Collider* target, RoutineId routine) {
        h._currentHarvertCollider = target;
        h._harvestRoutine = routine;
        h.SetEnabled(target == nullptr && routine == 0);
    }
    // The scene settings of the detection.
    static void SetSphere(Harvest& h, LayerMask layers, glm::vec3 spherePos, float radius) {
        h._harvestLayer = layers;
        h._spherePos = spherePos;
        h._radiusSphere = radius;
    }
    static RoutineId routine(const Harvest& h) { return h._harvestRoutine; }
};

} // namespace th
