#pragma once
#include "engine/scene/Scene.h"
#include "game/core/QLBehaviour.h"

namespace th {

// Keeps exactly one live component per concrete type T. A second one removes
// itself at its creation (the component only, not its object) and its
// creation goes no further: the creation step is final here, and a subclass
// puts its own in AwakeInstance, which runs only for the one instance.
// The engine still sends a duplicate its enable and destroy calls before it
// goes at the end of the frame.
template <class T> class Singleton : public QLBehaviour {
public:
    static T* Instance() { return instance_.Get(); }
    static void ResetInstance() { instance_ = nullptr; }

protected:
    void Awake() final {
        QLBehaviour::Awake();
        if (instance_ && instance_.Get() != this) {
            // Deferred: the engine is still inside this creation step.
            scene().Destroy(this);
            return;
        }
        instance_ = static_cast<T*>(this);
        AwakeInstance();
    }
    // The subclass's creation step, run after the base one has made this
    // component the instance.
    virtual void AwakeInstance() {}

    void OnDestroy() override {
        QLBehaviour::OnDestroy();
        if (instance_.Get() == this) ResetInstance();
    }

private:
    static inline Ref<T> instance_;
};

} // namespace th
