#pragma once
#include <cstdint>
#include <string>

#include "engine/data/Reflect.h"
#include "game/building/AConstruction.h"
#include "game/persistence/JSONVector3.h"
#include "game/resources/RESSettings.h"

namespace th {

// A finished building standing in the world. Its object name is the asset
// name of its building type.
class Construction : public AConstruction {
public:
    // The catalogue page a building type is listed on.
    enum class Category : std::int32_t { Building = 0, Decoration = 1, Utility = 2, Other = 3 };

    // One line of a price list.
    struct Cost {
        Ref<RESSettings> resource;
        std::int32_t amount = 0;
        static void Reflect(Fields<Cost>& f) { f.Field("resource", &Cost::resource).Field("amount", &Cost::amount); }
    };

    // The saved form of one building (member order is the stored JSON's).
    struct Serializer {
        std::string name;
        JSONVector3 position;
        JSONVector3 rotation; // Euler degrees
        static void Reflect(Fields<Serializer>& f) {
            f.Field("name", &Serializer::name)
                .Field("position", &Serializer::position)
                .Field("rotation", &Serializer::rotation);
        }
    };

    // Set when a site completes into this building; empty for buildings
    // re-created from the save. Nothing reads it.
    std::string guid;

    Serializer Serialize() const;

    static void Reflect(Fields<Construction>& f);
};

} // namespace th
