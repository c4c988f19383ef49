/*
 * Keeps a resource's count and announces each Set to listeners; Init has to come first, since it
 * clears both the count and the listeners.
 */
#include "game/resources/RESSettings.h"

namespace th {

void RESSettings::Reflect(Fields<RESSettings>& f) {
    f.Field("category", &RESSettings::category).Field("icon", &RESSettings::icon).Field("prefab", &RESSettings::prefab);
}

void RESSettings::Init() {
    _onUpdate = Event<int, int>();
    _data = RES::Data{name(), 0};
    _initialised = true;
}

void RESSettings::Set(int amount) {
    // Stored before the event fires, so a listener that calls GetAmount already sees the new
    // count.
    _data.amount = amount;
    _onUpdate.Invoke(amount, amount);
}

TH_REGISTER_TYPE(RESSettings, void)

} // namespace th
