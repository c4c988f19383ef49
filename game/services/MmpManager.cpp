/*
 * Collects the enabled attribution SDKs at creation and passes calls on to them. Awake fills the
 * list from the configuration's switches and the child objects, and Init must run after it to
 * activate and start what was found. Without a configuration the list stays empty, so the
 * forwarding calls do nothing.
 */
#include "game/services/MmpManager.h"

#include "engine/scene/SceneObject.h"
#include "game/services/MmpPrimaryManager.h"
#include "game/services/MmpSecondaryManager.h"
#include "game/services/QLManager.h"

namespace th {

void MmpManager::Reflect(Fields<MmpManager>&) {}

void MmpManager::Awake() {
    BaseManager::Awake();
    QLManager* m = QLMANAGER.Get();
    QLConfig* config = m && m->qlConfig ? m->qlConfig.Get() : nullptr;
    // The SDKs' objects wait inactive until Init.
    if (config && config->MmpPrimary) {
        // The argument true lets the search find children that are still inactive. A switch that
        // is on without a matching child adds nothing.
        if (auto* primary = object().GetComponentInChildren<MmpPrimaryManager>(true)) _mmps.emplace_back(primary);
    }
    if (config && config->MmpSecondary) {
        if (auto* secondary = object().GetComponentInChildren<MmpSecondaryManager>(true)) _mmps.emplace_back(secondary);
    }
}

void MmpManager::Init() {
    for (const Ref<MmpBaseManager>& mmp : _mmps) {
        if (!mmp) continue;
        mmp->object().SetActive(true);
        mmp->Init();
    }
}

void MmpManager::SendEvent(const std::string& eventName) {
    for (const Ref<MmpBaseManager>& mmp : _mmps)
        if (mmp) mmp->SendEvent(eventName);
}

void MmpManager::SetConsent(bool consent) {
    for (const Ref<MmpBaseManager>& mmp : _mmps)
        if (mmp) mmp->SetConsent(consent);
}

std::string MmpManager::GetMmpName() const {
    // The primary is added first, so its name wins when both are present.
    for (const Ref<MmpBaseManager>& mmp : _mmps)
        if (mmp) return mmp->Name();
    return "";
}

const AttributionData* MmpManager::GetAttributionData() const {
    for (const Ref<MmpBaseManager>& mmp : _mmps)
        if (auto* secondary = dynamic_cast<MmpSecondaryManager*>(mmp.Get())) return &secondary->attributionData();
    return nullptr;
}

TH_REGISTER_TYPE(MmpManager, BaseManager)

} // namespace th
