#pragma once
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"
#include "engine/render/Texture.h"
#include "game/resources/RES.h"

namespace th {

// One resource's definition (a data asset; its object name is the
// resource's name) and, once Init ran, its count. The asset is shared: the
// count and the change event are the same for everything that refers to it.
class RESSettings : public Asset {
public:
    RES::Category category = RES::Category::None;
    Ref<Sprite> icon;
    // The pickup copied for each unit a source releases.
    Ref<RES> prefab;

    // Count 0 and a change event without listeners.
    void Init();
    // Stores the count and fires onUpdate with it as both arguments.
    void Set(int amount);
    int GetAmount() const { return _data.amount; }
    // Whether Init ran since the asset was loaded.
    bool initialised() const { return _initialised; }

    Event<int, int>& onUpdate() { return _onUpdate; }
    void SetOnUpdate(Event<int, int>&& e) { _onUpdate = std::move(e); }

    static void Reflect(Fields<RESSettings>& f);

private:
    RES::Data _data;
    Event<int, int> _onUpdate;
    bool _initialised = false;
};

} // namespace th
