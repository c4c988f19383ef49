/*
 * Describes a building type's data asset to the reflection system, with a text name for each
 * category value.
 */
#include "game/building/ConstructionSettings.h"

#include "game/building/ConstructionSite.h"

namespace th {

// The category values double as page indices in ContructionMenu: Utility is 2 and lands on the
// page at index 2, so renumbering them moves types to other pages.
void ConstructionSettings::Reflect(Fields<ConstructionSettings>& f) {
    f.Field("guid", &ConstructionSettings::guid)
        .Field("category", &ConstructionSettings::category)
        .Field("icon", &ConstructionSettings::icon)
        .Field("prefab", &ConstructionSettings::prefab)
        .Field("csPrefab", &ConstructionSettings::csPrefab)
        .Field("costs", &ConstructionSettings::costs)
        .Enum<Construction::Category>({{"Building", Construction::Category::Building},
                                       {"Decoration", Construction::Category::Decoration},
                                       {"Utility", Construction::Category::Utility},
                                       {"Other", Construction::Category::Other}});
}

TH_REGISTER_TYPE(ConstructionSettings, void)

} // namespace th
