/*
 * Registers the common base type of the attribution SDKs under BaseManager.
 */
#include "game/services/MmpBaseManager.h"

namespace th {

TH_REGISTER_TYPE(MmpBaseManager, BaseManager)

} // namespace th
