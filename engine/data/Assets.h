#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"

namespace th {

class Scene;
class SceneObject;

// An object tree loaded once from assets/templates (or any folder); copied
// into the scene with Instantiate.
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

// Asset folders loaded by path. Paths are relative to the assets root and
// have no extension ("templates/Tree", "resources/Wood"). Loading the same
// path twice gives the same asset. A missing asset gives nullptr and no error;
// a malformed one logs an error naming the file, the field path and what was
// expected, and gives nullptr.
class Assets {
public:
    static void SetRoot(std::string directory);
    static const std::string& Root();

    // A data asset of type T (or a subclass), or a template, or a texture.
    template <class T>
    static T* Load(std::string_view path) {
        return dynamic_cast<T*>(LoadAny(path, TypeRegistry::Of<T>()));
    }
    // Every asset of type T directly in `folder`, keyed by its name.
    template <class T>
    static std::map<std::string, T*> LoadAll(std::string_view folder) {
        std::map<std::string, T*> out;
        for (const auto& [name, a] : LoadAllAny(folder, TypeRegistry::Of<T>())) {
            if (auto* t = dynamic_cast<T*>(a)) out.emplace(name, t);
        }
        return out;
    }
    static std::optional<std::string> LoadText(std::string_view path);
    static Template* LoadTemplate(std::string_view path);
    // Drops every loaded asset (tests, and between scenes).
    static void UnloadAll();

    static Asset* LoadAny(std::string_view path, const TypeInfo* expected);
    static std::map<std::string, Asset*> LoadAllAny(std::string_view folder, const TypeInfo* expected);
};

// Copies a template (or a live object tree) under `parent` through
// reflection: references inside the tree point into the copy, references to
// assets and outside objects stay shared. The copy's creation steps run
// during the call, in creation order.
SceneObject* Instantiate(const Template& source, SceneObject* parent = nullptr);
SceneObject* Instantiate(const SceneObject& source, SceneObject* parent = nullptr);

// Loads a scene file into `scene` (objects in file order = creation order),
// then runs the creation steps. False, with the errors logged, when the file
// is missing or malformed; what could be built stays.
bool LoadScene(Scene& scene, const std::string& file);

} // namespace th
