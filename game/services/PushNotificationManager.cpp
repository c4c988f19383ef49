/*
 * Registers the type and exposes its empty DeleteNotification as a named operation.
 */
#include "game/services/PushNotificationManager.h"

namespace th {

void PushNotificationManager::Reflect(Fields<PushNotificationManager>& f) {
    f.Operation("DeleteNotification", &PushNotificationManager::DeleteNotification);
}

TH_REGISTER_TYPE(PushNotificationManager, BaseManager)

} // namespace th
