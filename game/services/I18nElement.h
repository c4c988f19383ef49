#pragma once
#include <string>

#include "game/services/BaseManager.h"

namespace th {

class I18nManager;
class Text;

// A translated text: the text widget on the same object holds its key in the
// scene; this shows the key's translation, on enable and on every language
// switch. "[GAME]" in a translation reads as the game's name.
class I18nElement : public BaseManager {
public:
    static constexpr std::string_view GAME_NAME_TOKEN = "[GAME]";

    const std::string& key() const { return _key; }
    // Shows the key's translation again.
    void UpdateText();

    static void Reflect(Fields<I18nElement>& f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroyNotQuitting() override;

private:
    I18nManager* Manager() const;

    std::string _key;
    Ref<Text> _text;
    bool _registered = false;
};

} // namespace th
