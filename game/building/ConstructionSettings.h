#pragma once
#include <string>
#include <vector>

#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"
#include "engine/render/Texture.h"
#include "game/building/Construction.h"

namespace th {

class ConstructionSite;

// One building type (a data asset under constructions/; its object name is
// the type's identity: ghosts and buildings are named after it and saved
// records store it).
class ConstructionSettings : public Asset {
public:
    std::string guid; // authored, not read
    Construction::Category category = Construction::Category::Building;
    Ref<Sprite> icon;
    // The finished building (also the ghost while placing).
    Ref<Construction> prefab;
    // The site placed when a new building is validated.
    Ref<ConstructionSite> csPrefab;
    // The price list, in display order.
    std::vector<Construction::Cost> costs;

    static void Reflect(Fields<ConstructionSettings>& f);
};

} // namespace th
