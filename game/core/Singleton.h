#pragma once
#include "engine/scene/Scene.h"
#include "game/core/QLBehaviour.h"

namespace th {

// Keeps exactly one live component per concrete type T. A second one removes
// itself at its creation (the component only, not its object); a subclass
// whose creation step does more should stop when destroyRequested() is set.
template <class T> class Singleton : public QLBehaviour {
public:
    static T* Instance() { return instance_.Get(); }
    static void ResetInstance() { instance_ = nullptr; }

protected:
    void Awake() override {
        QLBehaviour::Awake();
        if (instance_ && instance_.Get() != this) {
            // Deferred: the engine is still inside this creation step.
            scene().Destroy(this);
            return;
        }
        instance_ = static_cast<T*>(this);
    }

    void OnDestroy() override {
        QLBehaviour::OnDestroy();
        if (instance_.Get() == this) ResetInstance();
    }

private:
    static inline Ref<T> instance_;
};

} // namespace th
