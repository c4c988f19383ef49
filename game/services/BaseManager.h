#pragma once
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

class QLManager;
class Ads;

// Base of the services layer's managers. They reach their root, and the
// cross-promotion box, through their own two-slot registry, filled by a
// search of the scene at each manager's creation until both are found.
class BaseManager : public Component {
public:
    static Ref<QLManager> QLMANAGER;
    // The cross-promotion box. Held as a component: the box's type is found
    // by its registered name, so the registry works before and after the
    // ads screens exist.
    static Ref<Component> CROSSPROMO;
    // Read-only views of the registry.
    const Ref<QLManager>& qlManager() const { return QLMANAGER; }
    template <class T = Ads> T* crossPromo() const { return static_cast<T*>(CROSSPROMO.Get()); }

    bool isQuitting = false;

    // Both slots hold live objects.
    static bool IsInit();

    static void Reflect(Fields<BaseManager>& f);

protected:
    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}
};

} // namespace th
