#pragma once
#include "game/services/BaseManager.h"

namespace th {

// The connectivity guard: a full-screen screen shown while the device has no
// network route.
class NoInternetManager : public BaseManager {
public:
    Ref<SceneObject> canvas;

    // Shows `canvas` exactly while the device reports no reachability. Cheap
    // enough for every frame.
    void CheckInternet();

    static void Reflect(Fields<NoInternetManager>& f);

protected:
    void Awake() override;
};

} // namespace th
