#pragma once
#include "game/core/AMenu.h"

namespace th {

class Button;

// The win screen: next goes back home through the interstitial gate.
class MenuWin : public AMenu {
public:
    Ref<Button> bNext;

    static void Reflect(Fields<MenuWin>& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnNext();
};

} // namespace th
