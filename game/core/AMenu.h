#pragma once
#include "game/core/QLBehaviour.h"

namespace th {

// Base of every screen: shown by activating its object, hidden by
// deactivating it.
class AMenu : public QLBehaviour {
public:
    virtual void Display();
    virtual void Hide();

    static void Reflect(Fields<AMenu>& f);
};

} // namespace th
