#pragma once
#include "game/util/AResourcesManager.h"

namespace th {

// The game's own asset loader; the type of the registry slot
// RESOURCESMANAGER.
class ResourcesManager : public AResourcesManager {
public:
    static void Reflect(Fields<ResourcesManager>&) {}
};

} // namespace th
