#include "game/services/SettingManager.h"

#include "engine/scene/SceneObject.h"

namespace th {

void SettingManager::Reflect(Fields<SettingManager>& f) {
    f.Operation("Show", &SettingManager::Show).Operation("Hide", &SettingManager::Hide);
}

void SettingManager::Show() { object().SetActive(true); }
void SettingManager::Hide() { object().SetActive(false); }

TH_REGISTER_TYPE(SettingManager, BaseManager)

} // namespace th
