#pragma once
#include "game/core/QLBehaviour.h"

namespace th {

// Marks the root of a map template (Maps/Map0, Maps/Map1, ...).
class Map : public QLBehaviour {
public:
    static void Reflect(Fields<Map>&) {}
};

} // namespace th
