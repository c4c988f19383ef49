#pragma once
#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/core/QLBehaviour.h"
#include "game/resources/RES.h"

namespace th {

class Collider;

// The character's harvester, as its neighbours see it: whether a harvest
// runs, where its source lies, the start and stop announcements, and the
// relay through which the swing animation hits the source. What picks the
// target and runs the harvest sets `_currentHarvertCollider` and
// `_harvestRoutine` and fires the events.
class Harvest : public QLBehaviour {
public:
    // A harvest of a source started, with the source's category.
    Event<RES::Category> StartHarvesting;
    // Every reset of the harvester, also with nothing in range.
    Event<> StopHarvesting;

    bool IsHarvesting() const { return _harvestRoutine != 0; }
    // From the harvester to the target, not normalised. Needs a target.
    glm::vec3 DirResouce() const;
    // A swing's impact: the source being harvested plays a hit of
    // `speedHit`; without a running harvest nothing happens.
    void OnHit(float speedHit);

    static void Reflect(Fields<Harvest>& f);

private:
    friend struct HarvestTestAccess;

    Ref<Collider> _currentHarvertCollider;
    RoutineId _harvestRoutine = 0; // 0: none
};

} // namespace th
