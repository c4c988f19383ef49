#pragma once
#include "game/services/BaseManager.h"

namespace th {

// The settings screen: its own object, shown over whatever screen is up.
class SettingManager : public BaseManager {
public:
    // Opens the settings screen over the current screen.
    void Show();
    void Hide();

    static void Reflect(Fields<SettingManager>& f);
};

} // namespace th
