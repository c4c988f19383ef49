/*
 * Turns live objects into JSON from their transform, their components and the fields that each
 * component's registered type declares. DumpScene calls DumpObject for each root, and DumpObject
 * calls itself for the children, so one call covers a whole subtree.
 */
#include "engine/data/Dump.h"

#include "engine/core/Math.h"
#include "engine/scene/Scene.h"

namespace th {

namespace {
// FloatJson keeps the numbers short: 0.1f shows as 0.1, not as 0.10000000149011612.
Json Vec(const glm::vec3& v) {
    return Json::array({detail::FloatJson(v.x), detail::FloatJson(v.y), detail::FloatJson(v.z)});
}
} // namespace

Json DumpObject(const SceneObject& object) {
    WriteContext ctx;
    const Transform& t = object.transform();
    Json out = Json::object();
    out["name"] = object.name();
    out["path"] = object.Path();
    out["active"] = object.activeSelf();
    out["layer"] = object.layer();
    out["position"] = Vec(t.position());
    out["rotation"] = Vec(Math::EulerAngles(t.rotation()));
    out["scale"] = Vec(t.lossyScale());
    Json components = Json::array();
    for (const auto& c : object.components()) {
        Json entry = Json::object();
        const TypeInfo* type = TypeRegistry::Of(*c);
        // typeid on the dereferenced pointer gives the component's actual class, not Component.
        entry["type"] = type ? type->name() : detail::DisplayTypeName(typeid(*c));
        entry["enabled"] = c->enabled();
        entry["fields"] = type ? type->WriteObject(*c, ctx) : Json::object();
        components.push_back(std::move(entry));
    }
    out["components"] = std::move(components);
    Json children = Json::array();
    for (const Transform* child : t.children())
        children.push_back(DumpObject(child->object()));
    out["children"] = std::move(children);
    return out;
}

Json DumpScene(const Scene& scene) {
    Json out = Json::array();
    for (const SceneObject* root : scene.roots())
        out.push_back(DumpObject(*root));
    return out;
}

} // namespace th
