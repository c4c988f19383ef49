#include "game/resources/Harvest.h"

#include "engine/physics/Collider.h"
#include "engine/scene/Transform.h"
#include "game/resources/RESGenerator.h"

namespace th {

void Harvest::Reflect(Fields<Harvest>& f) {
    f.Field("_currentHarvertCollider", &Harvest::_currentHarvertCollider)
        .Field("StartHarvesting", &Harvest::StartHarvesting)
        .Field("StopHarvesting", &Harvest::StopHarvesting);
}

glm::vec3 Harvest::DirResouce() const {
    return _currentHarvertCollider->transform().position() - transform().position();
}

void Harvest::OnHit(float speedHit) {
    if (_harvestRoutine == 0) return;
    Collider* target = _currentHarvertCollider.Get();
    if (!target) return;
    if (RESGenerator* source = target->object().GetComponent<RESGenerator>()) source->OnHit(&object(), speedHit);
}

TH_REGISTER_TYPE(Harvest, QLBehaviour)

} // namespace th
