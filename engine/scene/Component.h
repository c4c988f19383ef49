#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/core/Routine.h"
#include "engine/scene/Object.h"

namespace th {

class SceneObject;
class Scene;
class Transform;

// A behaviour attached to a scene object. The engine calls only the lifecycle
// operations a type overrides:
//   Awake (the creation step: on creation when the object is active in the
//   hierarchy, else on its first activation) -> OnEnable -> Start (once, before
//   the first frame update) -> per frame FixedUpdate / Update / LateUpdate ->
//   OnDisable -> OnDestroy. OnApplicationPause and OnApplicationQuit reach
//   every component that has had its creation step, on an active object.
class Component : public Object {
public:
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }
    // Destroy was called (it takes effect at the end of the frame).
    bool destroyRequested() const { return destroyRequested_; }

    template <class T> T* GetComponent() const;

    // Components come from pools by size, handed out in creation order, so a
    // frame pass walks memory that sits together instead of wherever the heap
    // put each one.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;

    // Routines run on this component and stop with it (destruction, or its
    // object leaving the active hierarchy).
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    // After every LateUpdate and after the cameras were placed for the frame
    // (the camera system's stage), before drawing: what reads the camera
    // (billboards, screen-anchored UI) goes here so it never lags a frame.
    virtual void PreRender() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

public:
    // Builds a T that knows which frame calls it overrides (type factories use
    // this, so components built from files skip the calls they don't need).
    template <class T> static std::unique_ptr<Component> Make() {
        auto c = std::unique_ptr<Component>(new T());
        c->frameCalls_ = FrameCallsOf<T>();
        return c;
    }

private:
    friend class SceneObject;
    friend class Scene;

    // The per-frame calls a type overrides; the scene skips the others without
    // touching the component. Known for types added through AddComponent<T>;
    // a component handed over already built is assumed to override all four.
    enum FrameCall : std::uint8_t {
        kFixedUpdate = 1,
        kUpdate = 2,
        kLateUpdate = 4,
        kPreRender = 8,
        kAllFrameCalls = 15
    };
    template <class T> static constexpr std::uint8_t FrameCallsOf() {
        // Naming T's member from here only works when it is still ours, i.e.
        // not overridden; any override (public, protected or private) fails
        // the lookup or gives another type, and counts as overriding.
        std::uint8_t calls = 0;
        if (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>; })
            calls |= kFixedUpdate;
        if (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; }) calls |= kUpdate;
        if (!requires { requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>; })
            calls |= kLateUpdate;
        if (!requires { requires std::is_same_v<decltype(&T::PreRender), void (Component::*)()>; }) calls |= kPreRender;
        return calls;
    }

    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    static constexpr int kFrameCallCount = 4; // FixedUpdate, Update, LateUpdate, PreRender

    // Dispatch state first, next to the vtable pointer, so the frame loop reads
    // one cache line per component.
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroying_ = false;
    bool inActiveHierarchy_ = false; // mirrors object().activeInHierarchy()
    bool destroyRequested_ = false;
    bool enableSent_ = false; // OnEnable ran and no OnDisable has answered it yet
    std::uint8_t frameCalls_ = kAllFrameCalls;
    // Slots in the scene's lists, so leaving one costs the same at any size.
    std::uint32_t sceneIndex_ = kNoSlot;                                              // every component, creation order
    std::uint32_t callIndex_[kFrameCallCount] = {kNoSlot, kNoSlot, kNoSlot, kNoSlot}; // per frame call
    std::uint32_t pendingStartIndex_ = kNoSlot;
    std::uint32_t pendingAwakeIndex_ = kNoSlot;
    SceneObject* object_ = nullptr;
};

} // namespace th

// Component::GetComponent is defined there, after SceneObject, so that either
// header may be included first.
#include "engine/scene/SceneObject.h"
