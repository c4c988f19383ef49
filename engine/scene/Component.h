#pragma once
#include <cstdint>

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

    template <class T>
    T* GetComponent() const;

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

private:
    friend class SceneObject;
    friend class Scene;

    SceneObject* object_ = nullptr;
    std::uint32_t sceneIndex_ = 0;  // slot in the scene's dispatch list
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool pendingStart_ = false;
    bool destroyRequested_ = false;
    bool destroying_ = false;
};

} // namespace th

// Component::GetComponent is defined there, after SceneObject, so that either
// header may be included first.
#include "engine/scene/SceneObject.h"
