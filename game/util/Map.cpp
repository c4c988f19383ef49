#include "game/util/Map.h"

namespace th {

TH_REGISTER_TYPE(Map, QLBehaviour)

} // namespace th
