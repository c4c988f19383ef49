/*
 * Turns a copied catalogue button into the button for one building type. InitButton stores the
 * type, fills in the icon and name, and subscribes to the click; OnClick later passes the stored
 * type to the player's builder controller. The button reference comes from Awake or, if that has
 * not run yet, from InitButton itself.
 */
#include "game/building/bConstructionItem.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/building/BuilderController.h"
#include "game/building/ConstructionSettings.h"
#include "game/player/Player.h"

namespace th {

void bConstructionItem::Reflect(Fields<bConstructionItem>& f) {
    f.Field("_icon", &bConstructionItem::_icon).Field("_text", &bConstructionItem::_text);
}

ConstructionSettings* bConstructionItem::settings() const {
    return _settings.Get();
}
Button* bConstructionItem::button() const {
    return _button.Get();
}

void bConstructionItem::Awake() {
    QLBehaviour::Awake();
    _button = GetComponent<Button>();
}

void bConstructionItem::OnDestroy() {
    // Only a subscription made by InitButton is removed; an item that never received a type has
    // none.
    if (_bound && _button) _button->onClick.RemoveListener(this, &bConstructionItem::OnClick);
    QLBehaviour::OnDestroy();
}

void bConstructionItem::InitButton(ConstructionSettings* set) {
    _settings = set;
    if (!set) return;
    if (_icon) _icon->SetSprite(set->icon);
    if (_text) _text->SetText(set->name());
    // A copy made under an inactive page has not had its creation step yet.
    if (!_button) _button = GetComponent<Button>();
    if (!_button) {
        Log::Error(object().Path() + "/bConstructionItem: no Button on the item; " + set->name() + " cannot be chosen");
        return;
    }
    // A second call may change the type but must not subscribe again, or one tap would request two
    // constructions. OnClick reads _settings at the tap, so the latest type is used.
    if (!_bound) {
        _button->onClick.AddListener(this, &bConstructionItem::OnClick);
        _bound = true;
    }
}

void bConstructionItem::OnClick() {
    // PLAYER is read at the tap: the player may have been replaced since.
    Player* p = PLAYER.Get();
    BuilderController* builder = p ? p->builderController() : nullptr;
    if (!builder) {
        Log::Error(object().Path() + "/bConstructionItem: no builder controller on the player; " +
                   (_settings ? _settings->name() : std::string("nothing")) + " not placed");
        return;
    }
    builder->AddConstruction(_settings.Get());
}

TH_REGISTER_TYPE(bConstructionItem, QLBehaviour)

} // namespace th
