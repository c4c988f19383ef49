#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace th {

class Scene;

// An object of the scene: name, layer, activation, its transform and its
// components (which it owns). The scene owns the objects.
class SceneObject : public Object {
public:
    ~SceneObject() override;

    Scene* scene() const { return scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Root-object names joined by '/'.
    std::string Path() const;

    // Adds a component; its creation step runs now when this object is active
    // in the hierarchy (and the scene is not in the middle of building a
    // template or scene file).
    template <class T, class... A> T* AddComponent(A&&... args) {
        auto c = std::unique_ptr<T>(new T(std::forward<A>(args)...));
        T* raw = c.get();
        static_cast<Component*>(raw)->frameCalls_ = Component::FrameCallsOf<T>();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component) {
        Component* raw = component.get();
        Attach(std::move(component));
        return raw;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T> T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->destroying_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (c->destroying_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    // This object, then its descendants depth-first in child order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const Transform* c : transform_.children()) {
            if (T* t = c->object().template GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents(out);
        for (const Transform* c : transform_.children()) {
            c->object().template GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    // This object, then the nearest ancestor that has one.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->parent()) {
            const SceneObject& o = t->object();
            if (!includeInactive && !o.activeInHierarchy_) continue;
            if (T* c = o.GetComponent<T>()) return c;
        }
        return nullptr;
    }

    bool destroyRequested() const { return destroyRequested_; }

private:
    friend class Scene;
    friend class Transform;
    SceneObject(Scene& scene, std::string name);

    void Attach(std::unique_ptr<Component> component);
    void OnParentChanged();
    void RefreshActive(bool parentActive);

    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool destroying_ = false;
    bool leaving_ = false;                  // switched off on its way out: nothing switches it back on
    bool activating_ = false;               // inside RefreshActive: must not be freed under it
    std::size_t ownerIndex_ = 0;            // slot in the scene's ownership list
    std::uint32_t rootIndex_ = 0xFFFFFFFFu; // slot in the scene's roots, when one
};

template <class T> T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

} // namespace th
