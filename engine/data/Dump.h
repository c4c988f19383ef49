#pragma once
// State dumps of live objects for the automation runner (and any inspector),
// written from the same reflection declarations that load scenes.
//
// DumpObject gives, for the object and its subtree:
//   { "name", "path", "active" (activeSelf), "layer",
//     "position" (world), "rotation" (world, Euler degrees), "scale" (lossy),
//     "components": [ { "type", "enabled", "fields": { ... } } ],
//     "children": [ ... ] }
// Fields keep their declaration order; references show as object paths or
// asset paths, enumerations by name. A component whose type is not
// registered shows its C++ type name and no fields.
#include "engine/data/Reflect.h"

namespace th {

class Scene;
class SceneObject;

Json DumpObject(const SceneObject& object);
// Every root of the scene, in order.
Json DumpScene(const Scene& scene);

} // namespace th
