#pragma once
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

class QLManager;

// Base of the services layer's managers. They reach their root through their
// own registry, filled by a search of the scene at each manager's creation
// until the services manager is found.
class BaseManager : public Component {
public:
    static Ref<QLManager> QLMANAGER;
    const Ref<QLManager>& qlManager() const { return QLMANAGER; }

    bool isQuitting = false;

    // The registry holds a live services manager.
    static bool IsInit();

    static void Reflect(Fields<BaseManager>& f);

protected:
    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}
};

} // namespace th
