#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace th {

// An engine facility stepped by the frame loop (tweens, physics, input,
// drawing). Systems are added once at set-up and live as long as the scene.
enum class LifecycleDispatch { Pause, Resume, Quit };

namespace detail {
// Entries in the order they came, each knowing its slot (through SlotOf), so
// leaving is one store whatever the size; the holes go in one pass later.
// Walks by index meet nullptr for what left.
template <class T, class SlotOf> class SlotList {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    const std::vector<T*>& items() const { return items_; }
    std::size_t size() const { return items_.size(); }
    T* operator[](std::size_t i) const { return items_[i]; }
    std::size_t holes() const { return holes_; }
    static bool Contains(T& t) { return SlotOf{}(t) != kNone; }

    void Add(T& t) {
        SlotOf{}(t) = static_cast<std::uint32_t>(items_.size());
        items_.push_back(&t);
    }
    void Remove(T& t) {
        std::uint32_t& slot = SlotOf{}(t);
        if (slot == kNone) return;
        items_[slot] = nullptr;
        slot = kNone;
        ++holes_;
    }
    // Worth a compaction: enough holes that the pass pays for itself.
    bool Sparse() const { return holes_ > 8 && holes_ * 4 > items_.size(); }
    void Compact() {
        if (holes_ == 0) return;
        std::size_t w = 0;
        for (T* t : items_) {
            if (!t) continue;
            SlotOf{}(*t) = static_cast<std::uint32_t>(w);
            items_[w++] = t;
        }
        items_.resize(w);
        holes_ = 0;
    }
    void PopTrailingHoles() {
        while (!items_.empty() && !items_.back()) {
            items_.pop_back();
            --holes_;
        }
    }
    // Moves `t` to `index` among the others (clamped); compacts first.
    void Move(T& t, std::size_t index) {
        Compact();
        const std::size_t from = SlotOf{}(t);
        index = std::min(index, items_.size() - 1);
        if (from < index) {
            for (std::size_t i = from; i < index; ++i)
                Put(i, items_[i + 1]);
        } else {
            for (std::size_t i = from; i > index; --i)
                Put(i, items_[i - 1]);
        }
        Put(index, &t);
    }
    void Clear() {
        for (T* t : items_)
            if (t) SlotOf{}(*t) = kNone;
        items_.clear();
        holes_ = 0;
    }

private:
    void Put(std::size_t i, T* t) {
        items_[i] = t;
        SlotOf{}(*t) = static_cast<std::uint32_t>(i);
    }
    std::vector<T*> items_;
    std::size_t holes_ = 0;
};
} // namespace detail

class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void BeginFrame() {}      // before anything else of the frame (input)
    virtual void FixedStep() {}       // after each step's FixedUpdates (physics)
    virtual void AfterRoutines() {}   // after frame updates and routines (tweens)
    virtual void AfterLateUpdate() {} // after LateUpdate: cameras are placed for the frame
    virtual void Render() {}          // after PreRender (drawing)
    virtual void EndFrame() {}        // after deferred destruction
    // Around a pause, resume or quit dispatch to every component (the store
    // commits everything written in between as one transaction).
    virtual void BeginDispatch(LifecycleDispatch) {}
    virtual void EndDispatch(LifecycleDispatch) {}
};

// The scene: owns its objects, runs the frame loop and the lifecycle.
class Scene {
public:
    Scene();
    // A scene that never becomes Current() and leaves the clock alone: the
    // data layer keeps template trees in one, outside the frame loop.
    struct Detached {};
    explicit Scene(Detached);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The newest live scene (the one the frame loop runs); nullptr when none.
    static Scene* Current();

    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Root objects in order.
    const std::vector<SceneObject*>& roots() const {
        roots_.Compact();
        return roots_.items();
    }
    // Root-object names joined by '/'; the first match in child order.
    SceneObject* Find(std::string_view path) const;
    std::size_t ObjectCount() const { return owned_.size(); }
    // Changes whenever an object or component is made or destroyed, or an
    // object moves in the hierarchy; never the same for two scenes. What was
    // worked out from the tree holds while it is the same.
    std::uint64_t structureVersion() const { return structureVersion_; }

    // Takes effect at the end of the frame. Objects and components of another
    // scene are handed to their own scene, here and in DestroyImmediate.
    void Destroy(Object* target);
    // Takes effect at once; but an object asked for from inside its own
    // activation or deactivation (its OnEnable or OnDisable) goes at the end of
    // the frame, as freeing it there would pull it out from under that walk.
    void DestroyImmediate(Object* target);
    void DestroyAll();

    // Runs one frame of `realDelta` seconds.
    void Frame(float realDelta);
    void Pause(bool paused);
    // Quit handlers run, then every object is destroyed with the quitting flag
    // up. Called from inside a frame or a dispatch (a component quitting the
    // game), the rest of that frame is skipped and the objects go when it ends.
    void Quit();
    bool isQuitting() const { return quitting_; }
    bool isPaused() const { return paused_; }

    // While building a scene file or a template copy, creation steps wait so
    // that every reference is in place first; the outermost End runs them in
    // creation order.
    void BeginDeferAwake();
    void EndDeferAwake();

    RoutineScheduler& routines() { return routines_; }

    template <class T> T* AddSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        systems_.push_back(std::move(system));
        return raw;
    }
    template <class T> T* GetSystem() const {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }

    // Every component in creation order (nullptr holes until compaction).
    const std::vector<Component*>& components() const { return components_.items(); }

private:
    friend class SceneObject;
    friend class Transform;
    friend class Component;

    void AddRoot(SceneObject& o);
    void RemoveRoot(SceneObject& o);
    int RootIndex(const SceneObject& o) const;
    void SetRootIndex(SceneObject& o, int index);

    void StructureChanged();
    void Register(Component& c);
    void Unlink(Component& c); // leaves every list of the scene
    void CompactIfSparse();
    void Activate(Component& c);   // creation step and enable as the state asks
    void Deactivate(Component& c); // the object left the active hierarchy
    void WaitForStart(Component& c);
    void RunStarts();
    void DestroyComponentNow(Component& c);
    void DestroyObjectNow(SceneObject& o);
    void CallDestroyHandlers(SceneObject& o);
    void ProcessDestroyQueue();
    void Dispatch(LifecycleDispatch kind);
    void LeaveBusy();
    template <void (Component::*Call)(), class List> void DispatchFrameCall(const List& list);
    static bool Live(const Component* c) { return c && !c->destroying_; }
    static bool Runs(const Component* c) {
        return c && !c->destroying_ && c->awoken_ && c->enabled_ && c->inActiveHierarchy_;
    }

    struct SceneSlot {
        std::uint32_t& operator()(Component& c) const { return c.sceneIndex_; }
    };
    template <int Call> struct CallSlot {
        std::uint32_t& operator()(Component& c) const { return c.callIndex_[Call]; }
    };
    struct StartSlot {
        std::uint32_t& operator()(Component& c) const { return c.pendingStartIndex_; }
    };
    struct AwakeSlot {
        std::uint32_t& operator()(Component& c) const { return c.pendingAwakeIndex_; }
    };
    struct RootSlot {
        std::uint32_t& operator()(SceneObject& o) const { return o.rootIndex_; }
    };

    std::vector<std::unique_ptr<SceneObject>> owned_;
    // Compacted when read in order (roots(), sibling indices), so it is mutable.
    mutable detail::SlotList<SceneObject, RootSlot> roots_;
    detail::SlotList<Component, SceneSlot> components_;
    // Per frame call, the components that override it, in creation order:
    // a call nobody overrides costs nothing.
    detail::SlotList<Component, CallSlot<0>> fixedUpdates_;
    detail::SlotList<Component, CallSlot<1>> updates_;
    detail::SlotList<Component, CallSlot<2>> lateUpdates_;
    detail::SlotList<Component, CallSlot<3>> preRenders_;
    detail::SlotList<Component, StartSlot> pendingStart_;
    detail::SlotList<Component, AwakeSlot> pendingAwake_;
    struct AwakeEntry {
        std::uint32_t order;
        Ref<Component> component;
    };
    std::vector<std::unique_ptr<std::vector<AwakeEntry>>> awakeBatches_; // one per nesting level
    std::size_t awakeDepth_ = 0;
    std::vector<Object*> destroyQueue_;
    std::vector<std::unique_ptr<SceneSystem>> systems_;
    RoutineScheduler routines_;
    std::uint64_t structureVersion_ = 0;
    float fixedAccumulator_ = 0;
    int deferAwake_ = 0;
    bool quitting_ = false;
    int busy_ = 0;                 // inside Frame or a dispatch
    bool destroyWhenIdle_ = false; // Quit came from inside; destroy when busy_ drops to 0
    bool paused_ = false;
};

// Free forms for game code, on the current scene.
void Destroy(Object* target);
void DestroyImmediate(Object* target);
template <class T> void Destroy(const Ref<T>& target) {
    Destroy(static_cast<Object*>(target.Get()));
}

} // namespace th
