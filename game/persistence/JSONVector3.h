/*
 * Converts between glm::vec3 and a record whose fields can be stored as JSON.
 */
#pragma once
#include <glm/vec3.hpp>

#include "engine/data/Reflect.h"

namespace th {

// A 3D vector inside stored JSON: {"x":..,"y":..,"z":..}.
struct JSONVector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    glm::vec3 ToV3() const { return {x, y, z}; }
    static JSONVector3 FromV3(const glm::vec3& v) { return {v.x, v.y, v.z}; }

    // These names are the stored format; renamed, they would no longer match existing saves.
    static void Reflect(Fields<JSONVector3>& f) {
        f.Field("x", &JSONVector3::x).Field("y", &JSONVector3::y).Field("z", &JSONVector3::z);
    }
};

} // namespace th
