#pragma once
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/device/SystemLanguage.h"
#include "game/services/BaseManager.h"
#include "game/services/I18nResourcesManager.h"

namespace th {

class I18nElement;
class QLDataManager;

// The player's language: chosen from the device at first launch, stored,
// and cycled by the settings screen. Every registered text follows it.
class I18nManager : public BaseManager {
public:
    static constexpr std::string_view DEFAULT_LANGUAGE = "EN";

    Ref<I18nResourcesManager> i18NResourcesManager;
    // Raised after a language switch, once every registered text shows it.
    Event<> onChange;

    // The text of `key` in the stored language; the key itself when there is
    // none (reported once per key and language).
    std::string GetString(std::string_view key);
    // The stored language when it is loaded, else "EN".
    std::string GetLanguage() const;
    // Stores `lang` and retranslates every registered text.
    void SetLanguage(std::string_view lang);
    // Switches to the next loaded language, wrapping round.
    void NextLanguages();
    // The flag of the current language.
    Sprite* GetCurrentStrite() const;
    // The loaded language codes, in loading order.
    std::vector<std::string> GetLanguages() const;

    void AddElement(I18nElement* element);
    void DelElement(I18nElement* element);
    std::size_t elementCount() const { return _elements.size(); }

    // At first launch, stores the language the device's system language
    // maps to; a stored language is kept.
    void InitLanguage();
    static std::string_view CodeOf(SystemLanguage language);

    static void Reflect(Fields<I18nManager>& f);

protected:
    void Awake() override;

private:
    QLDataManager* Data() const;
    I18nResourcesManager* Resources() const;
    std::string StoredLanguage() const;
    void UpdateTexts();

    std::vector<Ref<I18nElement>> _elements;
    std::set<std::pair<std::string, std::string>> _reportedMissing;
};

} // namespace th
