#pragma once
// Asset folders, templates and scene files.
//
// Paths. An asset is named by its path under the assets root, without the
// extension: "templates/Tree", "resources/Wood". Paths from data files stay
// inside the root: an absolute path, a ".." segment or a backslash is an
// error. Load("x") looks for "x.json" first, then "x" + each registered
// loader's extension in registration order (".png" once the renderer
// registers it); "x.json" or "x.png" given with its extension works too.
// Loading a path twice gives the same asset. The asset's name is the file
// stem, its assetPath the path without extension.
//
// Data asset file (any folder):
//     { "type": "RESSettings", "<field>": <value>, ... }
// The type is registered with TH_REGISTER_TYPE(T, Base) and derives from
// Asset; absent fields keep the type's defaults.
//
// Template file (any folder, marked by its member):
//     { "template": <object> }
// The object is written as in a scene file; when it has no "name" the root
// is named after the file stem.
//
// Scene file:
//     { "objects": [ <object>, ... ] }        or a bare array of objects
// object:
//     { "name": "Spawner", "active": true, "layer": 0,
//       "position": [x, y, z], "rotation": [ex, ey, ez] (Euler degrees) or
//       [x, y, z, w], "scale": [x, y, z],            (local to the parent)
//       "components": [ { "type": "ResourceSpawner", "enabled": true,
//                         "<field>": <value>, ... }, ... ],
//       "children": [ <object>, ... ] }
// Every member is optional. "template": "templates/Tree" in an object places
// a copy of that template; the object's other members then override the
// copy: name, active, layer and placement replace the copy's, a component
// entry whose type the copy already has overrides the fields of the first
// such component (else a new component is added), children are added.
// Objects are created in file order, parents before children and an
// object's components before its children; that is the creation order.
// Objects nest at most 100 deep, a placed template's tree included (deeper
// children, or a template that would go deeper, are an error and not built).
//
// References (fields of Ref<T>): null, or a text.
//   - An object: its path, root names joined by '/' (first match in child
//     order, as Scene::Find). In a scene file it is looked up among the
//     file's own objects first, then in the whole scene. In a template the
//     path starts with the template root's own name ("Tree/Model"; "Tree" is
//     the root itself), exactly as if the template were a scene of one root.
//   - A component: the path of its object; the first component of the
//     field's type on it is taken.
//   - An asset: its asset path ("resources/Wood", "templates/Tree").
//   - An object or component field may also name a template: "templates/Tree"
//     gives the template's root (or the component of the field's type on
//     it), which stays shared like any asset.
// References are resolved once every object of the file exists, so forward
// references work; a target that does not exist is an error naming the file,
// the field path ("Spawner/ResourceSpawner/_treePrefab") and what was
// expected, and leaves the field null.
//
// Events (fields of Event<...>): the listeners bound in the file, a list of
// entries, each naming an object, a component type on it and one of that
// type's registered operations (Fields::Operation):
//     "onHit": [ {"target": "Tree/Visual", "type": "Animator", "operation": "Play"} ]
//   - The target is an object path as for references (a scene file's own
//     objects, then the scene; in a template, from the root's name); asset
//     and template paths are not targets. The first component of the type
//     (or a subclass) on it is taken; the operation is the type's or a base's.
//   - Operations take no arguments: an event with arguments calls them
//     without (the arguments are for the listeners code adds).
//   - On invoke the bound listeners run first, in file order, then the ones
//     code added. A destroyed target is skipped.
//   - An entry that does not resolve (no such object, type, component on the
//     object, or operation) is an error at its index
//     ("Tree/RESGenerator/onHit[1]: expected ..., got <the entry>") and is
//     left out; the other entries bind. A copy's entries whose target lies in
//     the copied tree call into the copy; others stay shared.
//   - Dumps write the entries back, the targets by their current paths
//     (null once destroyed).
//
// Text assets: LoadText("I18n/en") reads "I18n/en.json", else "I18n/en.txt",
// else the file "I18n/en" itself.
//
// Errors never throw and never crash: a missing asset gives nullptr with
// nothing logged; a malformed file (invalid JSON, a number too large for a
// double, nesting deeper than kMaxJsonDepth, no or unknown "type", not a
// template) gives nullptr and one error naming the file; a bad field logs
// "<file>: <field path>: expected <what>, got <value>", keeps the field's
// default, and the asset still loads.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"

namespace th {

class Scene;
class SceneObject;

// An object tree loaded once from a template file; copied into the scene with
// Instantiate. The tree lives outside every live scene: Find, the frame loop
// and the lifecycle never see it, and its components never get their
// creation step (their copies do).
class Template : public Asset {
public:
    ~Template() override;
    SceneObject* root() const;
    // Implementation detail of the data layer (where the tree is kept).
    struct Impl;
    Impl* impl() const { return impl_; }
    void SetImpl(Impl* impl) { impl_ = impl; }

private:
    Impl* impl_ = nullptr;
};

namespace detail {
// What a typed load accepts: a registered type, or any C++ type by cast.
struct AssetQuery {
    const TypeInfo* info = nullptr;
    bool (*accepts)(const Object*) = nullptr;
    const char* typeName = "asset";
    bool Accepts(const Object& o) const;
};
template <class T> const AssetQuery& QueryOf() {
    static const std::string name = DisplayTypeName(typeid(T));
    static const AssetQuery q{TypeRegistry::Of<T>(),
                              [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }, name.c_str()};
    return q;
}
} // namespace detail

// Asset folders loaded by path (see the top of this file).
class Assets {
public:
    // Changing the root drops every loaded asset (their references go null).
    static void SetRoot(std::string directory);
    static const std::string& Root();

    // A data asset of type T (or a subclass), a template, a texture. For a
    // component type T: the T on the root of the template at `path`.
    template <class T> static T* Load(std::string_view path) {
        if constexpr (std::is_base_of_v<Component, T>) {
            return dynamic_cast<T*>(LoadTemplateComponent(path, detail::QueryOf<T>()));
        } else {
            return dynamic_cast<T*>(LoadTyped(path, detail::QueryOf<T>()));
        }
    }
    // Every asset of type T directly in `folder` (subfolders are not
    // searched), keyed by its name; files of another type are skipped with a
    // warning. For a component type T: the T on the root of each template.
    template <class T> static std::map<std::string, T*> LoadAll(std::string_view folder) {
        std::map<std::string, T*> out;
        const auto found = std::is_base_of_v<Component, T> ? LoadAllTemplateComponents(folder, detail::QueryOf<T>())
                                                           : LoadAllTyped(folder, detail::QueryOf<T>());
        for (const auto& [name, o] : found) {
            if (auto* t = dynamic_cast<T*>(o)) out.emplace(name, t);
        }
        return out;
    }
    static std::optional<std::string> LoadText(std::string_view path);
    // Every file directly in `folder` as text, keyed by its stem (files of a
    // registered loader's extension excepted); when two files share a stem,
    // the one LoadText would pick.
    static std::map<std::string, std::string> LoadAllText(std::string_view folder);
    static Template* LoadTemplate(std::string_view path);
    // Reads `text` as the file of the JSON asset at `path` would be read (a
    // data asset or a template; messages name "<path>.json"), files it under
    // that path in place of what was loaded there, and returns it; nullptr
    // with the errors logged. No file is read (tools, fuzzing).
    static Asset* LoadJsonText(std::string_view path, std::string_view text);
    // Drops every loaded asset (tests, and between scenes).
    static void UnloadAll();
    // A release of the assets nothing refers to. Assets are shared through
    // weak handles that keep no count of their users, so none is known to be
    // unused: everything stays loaded, and the request is only counted (for
    // the tools that watch memory, and tests).
    static void UnloadUnused();
    static std::uint64_t unusedReleaseCount();

    // Untyped forms; `expected` null accepts any asset.
    static Asset* LoadAny(std::string_view path, const TypeInfo* expected);
    static std::map<std::string, Asset*> LoadAllAny(std::string_view folder, const TypeInfo* expected);

    // Makes a file extension loadable (".png" -> textures). The loader gets
    // the file's full path and returns the asset, or nullptr after logging why;
    // the data layer names it and files it under its path. A second loader
    // for the same extension replaces the first.
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& file)>;
    static void RegisterLoader(std::string extension, Loader loader);

    static Asset* LoadTyped(std::string_view path, const detail::AssetQuery& query);
    static std::map<std::string, Object*> LoadAllTyped(std::string_view folder, const detail::AssetQuery& query);
    static Component* LoadTemplateComponent(std::string_view path, const detail::AssetQuery& query);
    static std::map<std::string, Object*> LoadAllTemplateComponents(std::string_view folder,
                                                                    const detail::AssetQuery& query);
};

// Copies a template (or a live object tree) through reflection: objects with
// their names, activation, layers, local placement and components with their
// enabled flags and fields. References inside the tree point into the copy;
// references to assets and outside objects stay shared. The copy goes under
// `parent` (else it is a root of the current scene), keeping the source
// root's local placement; the forms with a position and rotation place it
// there in world space. The copy's creation steps run during the call, in
// creation order, after every field is set (objects copied inactive wait for
// their activation). Returns the copy's root; nullptr when there is no scene.
SceneObject* Instantiate(const Template& source, SceneObject* parent = nullptr);
SceneObject* Instantiate(const SceneObject& source, SceneObject* parent = nullptr);
SceneObject* Instantiate(const Template& source, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent = nullptr);
SceneObject* Instantiate(const SceneObject& source, const glm::vec3& position, const glm::quat& rotation,
                         SceneObject* parent = nullptr);

namespace detail {
Component* InstantiateComponent(const Component& source, SceneObject* parent, const glm::vec3* position,
                                const glm::quat* rotation);
} // namespace detail

// Copies the component's object tree; returns the copy of the component.
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& source, SceneObject* parent = nullptr) {
    return dynamic_cast<T*>(detail::InstantiateComponent(source, parent, nullptr, nullptr));
}
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& source, const glm::vec3& position,
                                                        const glm::quat& rotation, SceneObject* parent = nullptr) {
    return dynamic_cast<T*>(detail::InstantiateComponent(source, parent, &position, &rotation));
}

// How a scene file loaded.
enum class SceneLoadResult {
    Loaded,
    LoadedWithErrors, // bad fields or objects were reported; what could be built stays
    Unreadable,       // missing, not JSON, too deep, or no scene: nothing was built
};

// Loads a scene file into `scene` (objects in file order = creation order),
// then runs the creation steps. `file` is a file path, or an asset path
// ("scenes/Main", ".json" implied). Errors are logged.
SceneLoadResult LoadSceneFile(Scene& scene, const std::string& file);
// The same from the text of a scene file; messages name the file `name`.
SceneLoadResult LoadSceneText(Scene& scene, std::string_view text, const std::string& name);
// LoadSceneFile: true when it loaded without errors.
bool LoadScene(Scene& scene, const std::string& file);

} // namespace th
