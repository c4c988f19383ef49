#pragma once
#include "game/services/BaseManager.h"

namespace th {

class Button;

// The settings screen: its own object, shown over whatever screen is up.
class SettingManager : public BaseManager {
public:
    Ref<Button> bClose;

    // Opens the settings screen over the current screen.
    void Show();
    void Hide();

    static void Reflect(Fields<SettingManager>& f);

protected:
    void Start() override;
    void OnDestroy() override;
};

} // namespace th
