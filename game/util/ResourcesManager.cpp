/*
 * Registers ResourcesManager as a type derived from AResourcesManager, nothing more.
 */
#include "game/util/ResourcesManager.h"

namespace th {

TH_REGISTER_TYPE(ResourcesManager, AResourcesManager)

} // namespace th
