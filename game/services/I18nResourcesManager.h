#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/util/AResourcesManager.h"

namespace th {

class Sprite;

// The translations: one file per language in "I18n" (named after its code,
// a JSON object of keys to texts), each completed by the shared file of the
// same code in "I18nBase" for the keys it does not have itself.
class I18nResourcesManager : public AResourcesManager {
public:
    using Strings = std::map<std::string, std::string, std::less<>>;

    // Language code -> key -> text.
    std::map<std::string, Strings, std::less<>> i18ns;

    // The language's texts, or nullptr when it is not loaded.
    const Strings* GetStrings(std::string_view lang) const;
    // The translation, or `key` itself.
    std::string GetString(std::string_view key, std::string_view lang) const;
    // The translation, or nullptr when the language or the key is missing.
    const std::string* Find(std::string_view key, std::string_view lang) const;
    // The flag picture of a language ("Sprites/I18n/" + lang).
    Sprite* GetSprite(std::string_view lang) const;

    // The loaded codes in loading order.
    const std::vector<std::string>& languages() const { return _languages; }

    // Loads the folders if that has not happened yet (the creation step
    // does it; a manager asking before that gets them loaded at once).
    void EnsureLoaded();

    static void Reflect(Fields<I18nResourcesManager>& f);

protected:
    void Awake() override;

private:
    bool _loaded = false;
    std::vector<std::string> _languages;
};

} // namespace th
