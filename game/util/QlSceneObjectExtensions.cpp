/*
 * Finds, creates and changes scene objects under a given one, and names component types for
 * display. The searches compare names from the children down and report a miss only on request.
 * The material change and the fade share one walk that skips inactive branches, whereas the
 * searches and the layer change reach inactive objects too.
 */
#include "game/util/QlSceneObjectExtensions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>

#include "engine/core/Log.h"
#include "engine/data/Reflect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/util/QlRendererExtensions.h"

namespace th {

namespace {
// `assert` only decides whether a miss is logged; nothing is stopped, and the caller still gets
// nullptr or an empty list.
void ReportMissing(const SceneObject& obj, std::string_view n, bool assert) {
    if (assert) Log::Error(obj.name() + " do not have object " + std::string(n));
}

// Each child's whole branch is searched before its next sibling, so a match deep under the first
// child wins over a direct second child. The name of `obj` itself is not tested.
SceneObject* FindRec(const SceneObject& obj, std::string_view n) {
    for (const Transform* c : obj.transform().children()) {
        if (c->object().name() == n) return &c->object();
        if (SceneObject* found = FindRec(c->object(), n)) return found;
    }
    return nullptr;
}

// A match ends the descent in its branch: a namesake nested inside a collected object is not
// collected.
void CollectRec(const SceneObject& obj, std::string_view n, std::vector<SceneObject*>& out) {
    for (const Transform* c : obj.transform().children()) {
        if (c->object().name() == n)
            out.push_back(&c->object());
        else
            CollectRec(c->object(), n, out);
    }
}
// `obj`, then depth first every descendant whose chain up to `obj` is active.
template <class F> void ForSelfAndActiveDescendants(SceneObject& obj, F& f) {
    // Runs on the starting object even when that object is inactive; only its descendants are
    // filtered.
    f(obj);
    for (Transform* c : obj.transform().children()) {
        if (c->object().activeSelf()) ForSelfAndActiveDescendants(c->object(), f);
    }
}
} // namespace

SceneObject* QlSceneObjectExtensions::GetChildSceneObjectByName(SceneObject& obj, std::string_view n, bool assert) {
    for (const Transform* c : obj.transform().children()) {
        if (c->object().name() == n) return &c->object();
    }
    ReportMissing(obj, n, assert);
    return nullptr;
}

SceneObject* QlSceneObjectExtensions::GetChildSceneObjectByNameStart(SceneObject& obj, std::string_view n,
                                                                     bool assert) {
    for (const Transform* c : obj.transform().children()) {
        // Every name starts with an empty prefix, so an empty `n` gives the first child.
        if (std::string_view(c->object().name()).starts_with(n)) return &c->object();
    }
    ReportMissing(obj, n, assert);
    return nullptr;
}

SceneObject* QlSceneObjectExtensions::GetChildSceneObjectByNameRec(SceneObject& obj, std::string_view n, bool assert) {
    SceneObject* found = FindRec(obj, n);
    if (!found) ReportMissing(obj, n, assert);
    return found;
}

std::vector<SceneObject*> QlSceneObjectExtensions::GetChildSceneObjectsByNameRec(SceneObject& obj, std::string_view n,
                                                                                 bool assert) {
    std::vector<SceneObject*> out;
    CollectRec(obj, n, out);
    if (out.empty()) ReportMissing(obj, n, assert);
    return out;
}

// `obj` must belong to a scene, because the new object is created through it.
SceneObject* QlSceneObjectExtensions::AddSceneObject(SceneObject& obj, std::string n) {
    SceneObject* o = obj.scene()->CreateObject(std::move(n));
    o->transform().SetParent(&obj.transform(), true);
    return o;
}

// `x` and `y` are the width and height given to sizeDelta, not a position; the object ends at
// local position zero.
SceneObject* QlSceneObjectExtensions::AddSceneObjectRT(SceneObject& obj, std::string n, float x, float y) {
    SceneObject* o = obj.scene()->CreateObject(std::move(n));
    auto* rect = o->AddComponent<RectTransform>();
    o->transform().SetParent(&obj.transform(), true);
    // Sized (and so laid out once) before the move, so the layout takes the
    // zeroed position as the widget's own rather than putting it back.
    rect->SetSizeDelta({x, y});
    o->transform().SetLocalPosition(glm::vec3(0.0f));
    o->transform().SetLocalScale(glm::vec3(1.0f));
    return o;
}

void QlSceneObjectExtensions::ChangeAllMaterial(SceneObject& obj, Material* mat) {
    auto change = [mat](SceneObject& o) {
        for (const auto& c : o.components()) {
            // The cast picks out the mesh renderers, including derived types, and passes over
            // other components.
            if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) QlRendererExtensions::ChangeAllMaterial(*r, mat);
        }
    };
    ForSelfAndActiveDescendants(obj, change);
}

void QlSceneObjectExtensions::FadeAll(SceneObject& obj, float fade, float time) {
    // Gathered first: completing a tween calls back into game code, which may
    // change the hierarchy or destroy widgets.
    std::vector<Ref<Graphic>> widgets;
    auto gather = [&widgets](SceneObject& o) {
        for (const auto& c : o.components()) {
            // Only images and texts are faded; a Graphic of another kind keeps its alpha.
            if (dynamic_cast<Image*>(c.get()) || dynamic_cast<Text*>(c.get()))
                widgets.emplace_back(static_cast<Graphic*>(c.get()));
        }
    };
    ForSelfAndActiveDescendants(obj, gather);
    for (const Ref<Graphic>& ref : widgets) {
        Graphic* g = ref.Get();
        // The callbacks of a widget handled earlier may have destroyed this one.
        if (!g) continue;
        // Running tweens are completed before the new one starts, so they do not compete with it
        // for the alpha.
        Tween::KillAll(g, true);
        // Tested again because completing this widget's own tweens may have destroyed it, and `g`
        // would then dangle.
        if (!ref) continue;
        Tween::To(
            g, [g] { return g->alpha(); }, [g](float a) { g->SetAlpha(a); }, fade, time);
    }
}

void QlSceneObjectExtensions::SetLayerRec(SceneObject& obj, int layer) {
    obj.SetLayer(layer);
    for (Transform* c : obj.transform().children())
        SetLayerRec(c->object(), layer);
}

// A registered type answers with its registry name; otherwise the name comes from the C++ runtime,
// without its namespace.
std::string QlSceneObjectExtensions::ComponentTypeName(const std::type_info& type) {
    if (const TypeInfo* info = TypeRegistry::Find(std::type_index(type))) return info->name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const std::size_t colons = name.rfind("::");
    // Cuts after the last "::", so "th::Map" gives "Map".
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

} // namespace th
