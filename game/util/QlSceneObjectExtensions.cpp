#include "game/util/QlSceneObjectExtensions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>

#include "engine/core/Log.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Scene.h"

namespace th {

namespace {
void ReportMissing(const SceneObject& obj, std::string_view n, bool assert) {
    if (assert) Log::Error(obj.name() + " do not have object " + std::string(n));
}

SceneObject* FindRec(const SceneObject& obj, std::string_view n) {
    for (const Transform* c : obj.transform().children()) {
        if (c->object().name() == n) return &c->object();
        if (SceneObject* found = FindRec(c->object(), n)) return found;
    }
    return nullptr;
}

void CollectRec(const SceneObject& obj, std::string_view n, std::vector<SceneObject*>& out) {
    for (const Transform* c : obj.transform().children()) {
        if (c->object().name() == n)
            out.push_back(&c->object());
        else
            CollectRec(c->object(), n, out);
    }
}
} // namespace

SceneObject* QlSceneObjectExtensions::GetChildSceneObjectByName(SceneObject& obj, std::string_view n,
                                                                bool assert) {
    for (const Transform* c : obj.transform().children()) {
        if (c->object().name() == n) return &c->object();
    }
    ReportMissing(obj, n, assert);
    return nullptr;
}

SceneObject* QlSceneObjectExtensions::GetChildSceneObjectByNameStart(SceneObject& obj, std::string_view n,
                                                                     bool assert) {
    for (const Transform* c : obj.transform().children()) {
        if (std::string_view(c->object().name()).starts_with(n)) return &c->object();
    }
    ReportMissing(obj, n, assert);
    return nullptr;
}

SceneObject* QlSceneObjectExtensions::GetChildSceneObjectByNameRec(SceneObject& obj, std::string_view n,
                                                                   bool assert) {
    SceneObject* found = FindRec(obj, n);
    if (!found) ReportMissing(obj, n, assert);
    return found;
}

std::vector<SceneObject*>
QlSceneObjectExtensions::GetChildSceneObjectsByNameRec(SceneObject& obj, std::string_view n, bool assert) {
    std::vector<SceneObject*> out;
    CollectRec(obj, n, out);
    if (out.empty()) ReportMissing(obj, n, assert);
    return out;
}

SceneObject* QlSceneObjectExtensions::AddSceneObject(SceneObject& obj, std::string n) {
    SceneObject* o = obj.scene()->CreateObject(std::move(n));
    o->transform().SetParent(&obj.transform(), true);
    return o;
}

void QlSceneObjectExtensions::SetLayerRec(SceneObject& obj, int layer) {
    obj.SetLayer(layer);
    for (Transform* c : obj.transform().children())
        SetLayerRec(c->object(), layer);
}

std::string QlSceneObjectExtensions::ComponentTypeName(const std::type_info& type) {
    if (const TypeInfo* info = TypeRegistry::Find(std::type_index(type))) return info->name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const std::size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

} // namespace th
