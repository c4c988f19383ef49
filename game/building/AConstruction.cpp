/*
 * Finds an object's renderer and collider once, in Awake, and hands out the stored references
 * afterwards.
 */
#include "game/building/AConstruction.h"

#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"

namespace th {

void AConstruction::Reflect(Fields<AConstruction>& f) {
    // The two component references are not listed as fields, because Awake looks them up again.
    f.Field("uiOffset", &AConstruction::uiOffset).Field("area", &AConstruction::area);
}

MeshRenderer* AConstruction::mRenderer() const {
    return _mRenderer.Get();
}
Collider* AConstruction::coll() const {
    return _coll.Get();
}

void AConstruction::Awake() {
    QLBehaviour::Awake();
    _mRenderer = object().GetComponentInChildren<MeshRenderer>();
    _coll = object().GetComponentInChildren<Collider>();
}

TH_REGISTER_TYPE(AConstruction, QLBehaviour)

} // namespace th
