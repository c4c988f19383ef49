/*
 * Turns a finished building into its save record: the object name, the position and the Euler
 * angles, with guid left out.
 */
#include "game/building/Construction.h"

#include "engine/scene/SceneObject.h"

namespace th {

void Construction::Reflect(Fields<Construction>& f) {
    f.Field("guid", &Construction::guid);
}

Construction::Serializer Construction::Serialize() const {
    return Serializer{object().name(), JSONVector3::FromV3(transform().position()),
                      JSONVector3::FromV3(transform().eulerAngles())};
}

TH_REGISTER_TYPE(Construction, AConstruction)

} // namespace th
