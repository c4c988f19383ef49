#pragma once
#include <cstdint>
#include <memory>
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
    // a component handed over already built is assumed to override all three.
    enum FrameCall : std::uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAllFrameCalls = 7 };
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
        return calls;
    }

    // Dispatch state first, next to the vtable pointer, so the frame loop reads
    // one cache line per component.
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroying_ = false;
    bool inActiveHierarchy_ = false; // mirrors object().activeInHierarchy()
    bool pendingStart_ = false;
    bool destroyRequested_ = false;
    bool enableSent_ = false; // OnEnable ran and no OnDisable has answered it yet
    std::uint8_t frameCalls_ = kAllFrameCalls;
    std::uint32_t sceneIndex_ = 0; // slot in the scene's dispatch list
    SceneObject* object_ = nullptr;
};

} // namespace th

// Component::GetComponent is defined there, after SceneObject, so that either
// header may be included first.
#include "engine/scene/SceneObject.h"
