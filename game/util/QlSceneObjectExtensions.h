#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace th {

// Lookups and additions on an object's hierarchy. The lookups never fail:
// they give nullptr (or an empty list) and, with `assert`, log the error
// "<obj's name> do not have object <n>". Inactive children are searched too.
struct QlSceneObjectExtensions {
    // The first direct child, in child order, named `n`.
    static SceneObject* GetChildSceneObjectByName(SceneObject& obj, std::string_view n, bool assert = false);
    // The first direct child whose name starts with `n`.
    static SceneObject* GetChildSceneObjectByNameStart(SceneObject& obj, std::string_view n, bool assert = false);
    // Depth first in child order, each child tested before its descendants:
    // the first descendant named `n`.
    static SceneObject* GetChildSceneObjectByNameRec(SceneObject& obj, std::string_view n, bool assert = false);
    // Depth first in child order, every descendant named `n`; the descendants
    // of a match are not searched.
    static std::vector<SceneObject*> GetChildSceneObjectsByNameRec(SceneObject& obj, std::string_view n,
                                                                   bool assert = false);

    // A new object named `n` made a child of `obj`, keeping its world
    // placement: it sits at the world origin, unrotated, at world scale one.
    static SceneObject* AddSceneObject(SceneObject& obj, std::string n);
    // As above with a component T added (its creation step runs when the new
    // object is active); named after T when `n` is empty.
    template <class T>
    requires std::is_base_of_v<Component, T>
    static T* AddSceneObject(SceneObject& obj, std::string_view n = {}) {
        SceneObject* o = AddSceneObject(obj, n.empty() ? ComponentTypeName(typeid(T)) : std::string(n));
        return o->AddComponent<T>();
    }

    // A new widget object named `n`: a RectTransform on it, made a child of
    // `obj` keeping its world placement (so its world rotation stays the
    // identity), then local position zero, local scale one and sizeDelta
    // (x, y), which with the default point anchors is its size.
    static SceneObject* AddSceneObjectRT(SceneObject& obj, std::string n, float x, float y);

    // The layer of `obj` and of all its descendants.
    static void SetLayerRec(SceneObject& obj, int layer);

    // The two below reach `obj` itself and the descendants that are active
    // below it: an inactive child keeps its whole subtree out. Whether `obj`
    // is active does not matter, so a hidden panel can be prepared before it
    // is shown. Disabled components count.

    // Every slot of every mesh renderer gets `mat`.
    static void ChangeAllMaterial(SceneObject& obj, Material* mat);
    // Every Image and Text, each once: its running tweens killed and
    // completed (they land on their end values and call back), then its
    // colour's alpha tweened to `fade` over `time` seconds with the default
    // ease. The fades die with their widgets.
    static void FadeAll(SceneObject& obj, float fade, float time);

private:
    // The registered type name, else the C++ name without its namespaces.
    static std::string ComponentTypeName(const std::type_info& type);
};

} // namespace th
