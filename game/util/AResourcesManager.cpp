/*
 * Writes the loaders' log lines and performs the deferred release, where several requests made
 * before an Update cost a single Assets::UnloadUnused.
 */
#include "game/util/AResourcesManager.h"

#include "game/services/QLManager.h"

namespace th {

void AResourcesManager::Reflect(Fields<AResourcesManager>& f) {
    f.Field("_needUnload", &AResourcesManager::_needUnload);
}

void AResourcesManager::DebugLog(std::string_view message) {
    // An equality: with other categories on as well, the loaders stay quiet.
    const QLManager* m = QLManager::instance.Get();
    if (!m || !m->qlConfig || m->qlConfig->activeLogs != QLLogCategories::Resources) return;
    Log::Info("[Varnic - Ressource Loader] " + std::string(message));
}

std::string AResourcesManager::CountLine(std::string_view path, std::size_t count, const std::string& typeName) {
    return "[" + std::string(path) + "] : " + std::to_string(count) + " " + typeName + " load !";
}

// A derived class that overrides Update must call this one, or its release requests stay pending.
void AResourcesManager::Update() {
    if (!_needUnload) return;
    // Cleared before the release, so a request raised during it is kept for the next Update.
    _needUnload = false;
    Assets::UnloadUnused();
}

TH_REGISTER_TYPE(AResourcesManager, QLBehaviour)

} // namespace th
