/*
 * Ties one text widget to a translation key. Awake settles the key, shows its translation and
 * registers with the language manager, which calls UpdateText again on a language switch;
 * destruction outside quitting unregisters.
 */
#include "game/services/I18nElement.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/services/I18nManager.h"
#include "game/services/QLManager.h"

namespace th {

void I18nElement::Reflect(Fields<I18nElement>& f) {
    f.Field("_key", &I18nElement::_key).Operation("UpdateText", &I18nElement::UpdateText);
}

I18nManager* I18nElement::Manager() const {
    return QLMANAGER ? QLMANAGER->i18nManager() : nullptr;
}

void I18nElement::Awake() {
    BaseManager::Awake();
    _text = GetComponent<Text>();
    // The key is what the scene wrote in the widget, unless the scene names
    // it outright.
    if (_key.empty() && _text) _key = _text->text();
    // Has to follow the key capture, because it overwrites the widget text that may have held the
    // key.
    UpdateText();
    if (I18nManager* m = Manager()) {
        m->AddElement(this);
        _registered = true;
    }
}

void I18nElement::OnEnable() {
    BaseManager::OnEnable();
    UpdateText();
}

void I18nElement::OnDestroyNotQuitting() {
    if (_registered) {
        if (I18nManager* m = Manager()) m->DelElement(this);
    }
    _registered = false;
}

void I18nElement::UpdateText() {
    Text* text = _text.Get();
    I18nManager* m = Manager();
    // Without a manager or a key the widget keeps the text it has.
    if (!text || !m || _key.empty()) return;
    std::string shown = m->GetString(_key);
    const QLConfig* config = QLMANAGER ? QLMANAGER->qlConfig.Get() : nullptr;
    if (const std::size_t at = shown.find(GAME_NAME_TOKEN);
        at != std::string::npos && config && !config->Name.empty()) {
        const std::string name = config ? config->Name : std::string();
        for (std::size_t i = at; i != std::string::npos; i = shown.find(GAME_NAME_TOKEN, i + name.size()))
            shown.replace(i, GAME_NAME_TOKEN.size(), name);
    }
    // The widget is written to only when the text differs, so repeated enables in the same
    // language leave it untouched.
    if (shown != text->text()) text->SetText(std::move(shown));
}

TH_REGISTER_TYPE(I18nElement, BaseManager)

} // namespace th
