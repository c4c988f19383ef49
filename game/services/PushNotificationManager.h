#pragma once
#include <string>

#include "game/services/BaseManager.h"

namespace th {

// Notifications: none are scheduled on this platform, so there is nothing to
// delete and no permission status to report.
class PushNotificationManager : public BaseManager {
public:
    void DeleteNotification() {}
    // The permission status the analytics report: "" here.
    std::string GetStatus() const { return {}; }

    static void Reflect(Fields<PushNotificationManager>& f);
};

} // namespace th
