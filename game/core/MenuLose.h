#pragma once
#include "game/core/AMenu.h"

namespace th {

class Button;

// The lose screen: retry goes back home through the interstitial gate.
class MenuLose : public AMenu {
public:
    Ref<Button> bRetry;

    static void Reflect(Fields<MenuLose>& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnRetry();
};

} // namespace th
