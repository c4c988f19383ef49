#pragma once
#include "game/core/AMenu.h"

namespace th {

class Button;

// The home screen: play (through the interstitial gate) and settings. While
// it is up and no advertisement shows, it keeps the no-internet screen in
// line with the device's connectivity.
class MenuHome : public AMenu {
public:
    Ref<Button> bPlay;
    Ref<Button> bSetting;

    static void Reflect(Fields<MenuHome>& f);

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnPlay();
    void OnSetting();
};

} // namespace th
