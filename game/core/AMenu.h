#pragma once
#include "game/core/Game.h"
#include "game/core/QLBehaviour.h"

namespace th {

// Base of every screen: shown by activating its object, hidden by
// deactivating it.
class AMenu : public QLBehaviour {
public:
    virtual void Display();
    virtual void Hide();

    static void Reflect(Fields<AMenu>& f);

protected:
    // Moves the game to `state` once the interstitial gate lets it through;
    // without an ads manager, logs `noAdsError` and moves at once.
    void SetStateThroughInterstitial(Game::States state, std::string_view noAdsError);
};

} // namespace th
