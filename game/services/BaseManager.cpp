#include "game/services/BaseManager.h"

#include "engine/scene/Scene.h"
#include "game/services/QLManager.h"

namespace th {

Ref<QLManager> BaseManager::QLMANAGER;

void BaseManager::Reflect(Fields<BaseManager>& f) {
    f.Field("isQuitting", &BaseManager::isQuitting);
}

bool BaseManager::IsInit() {
    return static_cast<bool>(QLMANAGER);
}

void BaseManager::Awake() {
    if (IsInit()) return;
    for (SceneObject* root : scene().roots()) {
        if (auto* m = root->GetComponentInChildren<QLManager>(true)) {
            QLMANAGER = m;
            return;
        }
    }
}

void BaseManager::OnApplicationQuit() {
    isQuitting = true;
}

void BaseManager::OnDestroy() {
    if (!isQuitting && !scene().isQuitting()) OnDestroyNotQuitting();
}

TH_REGISTER_TYPE(BaseManager, void)

} // namespace th
