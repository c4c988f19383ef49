#include "game/services/SettingManager.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Selectable.h"

namespace th {

void SettingManager::Reflect(Fields<SettingManager>& f) {
    f.Field("bClose", &SettingManager::bClose)
        .Operation("Show", &SettingManager::Show)
        .Operation("Hide", &SettingManager::Hide);
}

void SettingManager::Start() {
    if (bClose) bClose->onClick.AddListener(this, &SettingManager::Hide);
}

void SettingManager::OnDestroy() {
    if (bClose) bClose->onClick.RemoveListener(this, &SettingManager::Hide);
    BaseManager::OnDestroy();
}

void SettingManager::Show() {
    object().SetActive(true);
}
void SettingManager::Hide() {
    object().SetActive(false);
}

TH_REGISTER_TYPE(SettingManager, BaseManager)

} // namespace th
