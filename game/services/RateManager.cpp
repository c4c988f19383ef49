/*
 * Hands the store ids to the platform's rate prompt at start and asks for the prompt after a
 * completed level, both only while the configuration has RateBoxShow on.
 */
#include "game/services/RateManager.h"

#include "engine/sdk/RatePrompt.h"
#include "game/services/QLManager.h"

namespace th {

namespace {
// A missing manager or configuration counts as off.
bool RateBoxShow(const Ref<QLManager>& m) {
    return m && m->qlConfig && m->qlConfig->RateBoxShow;
}
} // namespace

void RateManager::Reflect(Fields<RateManager>&) {}

void RateManager::Start() {
    if (RateBoxShow(QLMANAGER))
        RatePrompt::Platform().SetStoreIds(QLMANAGER->qlConfig->appleId, QLConfig::GetAndroidId());
}

bool RateManager::IsShow() const {
    return RatePrompt::Platform().IsShowing();
}

void RateManager::Show(bool force) {
    RatePrompt::Platform().Show(force);
}

void RateManager::OnGameFinished(bool levelComplete) {
    if (levelComplete && RateBoxShow(QLMANAGER)) Show(false);
}

TH_REGISTER_TYPE(RateManager, BaseManager)

} // namespace th
