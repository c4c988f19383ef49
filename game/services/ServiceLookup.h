#pragma once
#include "game/services/QLManager.h"

namespace th {

// The service manager of type T under the services manager, or none. A
// search of the services manager's children: for creation and start steps
// and occasional calls, never for every frame.
template <class T> T* FindServiceManager() {
    QLManager* m = BaseManager::QLMANAGER.Get();
    return m ? m->object().template GetComponentInChildren<T>(true) : nullptr;
}

} // namespace th
