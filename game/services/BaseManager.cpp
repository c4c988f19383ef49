/*
 * Each Awake walks the scene roots in order for whichever of the two static slots is still empty
 * and stops once both are filled, so later managers pay only for the IsInit check. Quitting sets a
 * flag that OnDestroy reads, so OnDestroyNotQuitting runs just when an object goes away while the
 * scene lives on.
 */
#include "game/services/BaseManager.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/services/QLManager.h"

namespace th {

Ref<QLManager> BaseManager::QLMANAGER;
Ref<Component> BaseManager::CROSSPROMO;

namespace {
// The registered type name of the cross-promotion box.
constexpr std::string_view kCrossPromoType = "Ads";

// Depth-first: an object's own components are tested before its children, and the first match ends
// the search. Components of an object already marked for destruction are passed over.
Component* FindOfType(const SceneObject& o, const TypeInfo& type) {
    for (const auto& c : o.components()) {
        const TypeInfo* t = TypeRegistry::Of(*c);
        if (t && t->IsA(type) && !c->object().destroyRequested()) return c.get();
    }
    for (const Transform* child : o.transform().children()) {
        if (Component* c = FindOfType(child->object(), type)) return c;
    }
    return nullptr;
}
} // namespace

void BaseManager::Reflect(Fields<BaseManager>& f) {
    f.Field("isQuitting", &BaseManager::isQuitting);
}

bool BaseManager::IsInit() {
    return static_cast<bool>(QLMANAGER) && static_cast<bool>(CROSSPROMO);
}

void BaseManager::Awake() {
    if (IsInit()) return;
    const TypeInfo* crossPromoType = TypeRegistry::Find(kCrossPromoType);
    for (SceneObject* root : scene().roots()) {
        if (!QLMANAGER) QLMANAGER = root->GetComponentInChildren<QLManager>(true);
        if (!CROSSPROMO && crossPromoType) CROSSPROMO = FindOfType(*root, *crossPromoType);
        if (IsInit()) return;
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
