/*
 * Hides the canvas at creation and then sets it from the device's reachability at each
 * CheckInternet call; nothing here repeats the check, so the caller has to.
 */
#include "game/services/NoInternetManager.h"

#include "engine/device/Device.h"
#include "engine/scene/SceneObject.h"

namespace th {

void NoInternetManager::Reflect(Fields<NoInternetManager>& f) {
    f.Field("canvas", &NoInternetManager::canvas).Operation("CheckInternet", &NoInternetManager::CheckInternet);
}

void NoInternetManager::Awake() {
    BaseManager::Awake();
    if (canvas) canvas->SetActive(false);
}

void NoInternetManager::CheckInternet() {
    if (canvas) canvas->SetActive(!Device::IsReachable());
}

TH_REGISTER_TYPE(NoInternetManager, BaseManager)

} // namespace th
