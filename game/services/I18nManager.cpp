/*
 * Keeps a language code in the data manager and turns keys into text through the resources
 * manager. Awake stores a code derived from the device when there is none yet, and GetString looks
 * keys up under the stored code. SetLanguage, which NextLanguages also goes through, stores the
 * new code first, then has the registered elements fetch their texts again, then raises onChange.
 */
#include "game/services/I18nManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "game/services/I18nElement.h"
#include "game/services/QLManager.h"

namespace th {

void I18nManager::Reflect(Fields<I18nManager>& f) {
    f.Field("i18NResourcesManager", &I18nManager::i18NResourcesManager)
        .Field("onChange", &I18nManager::onChange)
        .Operation("NextLanguages", &I18nManager::NextLanguages);
}

void I18nManager::Awake() {
    BaseManager::Awake();
    // Runs after the base Awake because the data manager is reached through QLMANAGER, which that
    // call fills.
    InitLanguage();
}

QLDataManager* I18nManager::Data() const {
    return QLMANAGER ? QLMANAGER->dataManager() : nullptr;
}

// Asks for loading at every access, so a lookup does not rely on the resources manager having been
// set up before this one.
I18nResourcesManager* I18nManager::Resources() const {
    I18nResourcesManager* rc = i18NResourcesManager.Get();
    if (rc) rc->EnsureLoaded();
    return rc;
}

std::string I18nManager::StoredLanguage() const {
    const QLDataManager* data = Data();
    return data ? data->GetLanguage() : std::string(DEFAULT_LANGUAGE);
}

// Some languages share the code of a related one: Basque and Catalan give ES, Belarusian and
// Ukrainian give RU, and the three Chinese values give ZH. The result is not checked against the
// loaded languages.
std::string_view I18nManager::CodeOf(SystemLanguage language) {
    switch (language) {
    case SystemLanguage::Afrikaans:
        return "AF";
    case SystemLanguage::Arabic:
        return "AR";
    case SystemLanguage::Basque:
    case SystemLanguage::Catalan:
    case SystemLanguage::Spanish:
        return "ES";
    case SystemLanguage::Belarusian:
    case SystemLanguage::Russian:
    case SystemLanguage::Ukrainian:
        return "RU";
    case SystemLanguage::Bulgarian:
        return "BG";
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified:
    case SystemLanguage::ChineseTraditional:
        return "ZH";
    case SystemLanguage::Czech:
        return "CS";
    case SystemLanguage::Danish:
        return "DA";
    case SystemLanguage::Dutch:
        return "NL";
    case SystemLanguage::Estonian:
        return "ET";
    case SystemLanguage::Faroese:
        return "FO";
    case SystemLanguage::Finnish:
        return "FI";
    case SystemLanguage::French:
        return "FR";
    case SystemLanguage::German:
        return "DE";
    case SystemLanguage::Greek:
        return "EL";
    // Hebrew gives IW here and Indonesian gives IN below, the older ISO 639 codes, not HE and ID.
    case SystemLanguage::Hebrew:
        return "IW";
    case SystemLanguage::Hungarian:
        return "HU";
    case SystemLanguage::Icelandic:
        return "IS";
    case SystemLanguage::Indonesian:
        return "IN";
    case SystemLanguage::Italian:
        return "IT";
    case SystemLanguage::Japanese:
        return "JA";
    case SystemLanguage::Korean:
        return "KO";
    case SystemLanguage::Latvian:
        return "LV";
    case SystemLanguage::Lithuanian:
        return "LT";
    case SystemLanguage::Norwegian:
        return "NO";
    case SystemLanguage::Polish:
        return "PL";
    case SystemLanguage::Portuguese:
        return "PT";
    case SystemLanguage::Romanian:
        return "RO";
    case SystemLanguage::SerboCroatian:
        return "SH";
    case SystemLanguage::Slovak:
        return "SK";
    case SystemLanguage::Slovenian:
        return "SL";
    case SystemLanguage::Swedish:
        return "SV";
    case SystemLanguage::Thai:
        return "TH";
    case SystemLanguage::Turkish:
        return "TR";
    case SystemLanguage::Vietnamese:
        return "VI";
    case SystemLanguage::English:
    case SystemLanguage::Unknown:
        break;
    }
    return DEFAULT_LANGUAGE;
}

void I18nManager::InitLanguage() {
    QLDataManager* data = Data();
    if (!data || data->HasLanguage()) return;
    data->SetLanguage(CodeOf(SystemLocale::Language()));
}

std::string I18nManager::GetString(std::string_view key) {
    const std::string lang = StoredLanguage();
    const I18nResourcesManager* rc = Resources();
    const std::string* text = rc ? rc->Find(key, lang) : nullptr;
    // An empty translation counts as missing, so the key is shown in place of a blank text.
    if (text && !text->empty()) return *text;
    if (_reportedMissing.emplace(lang, std::string(key)).second)
        Log::Warning("[I18n] no text for \"" + std::string(key) + "\" in " + lang + ": the key is shown");
    return std::string(key);
}

// Can differ from the stored code: with TH stored but not loaded this returns EN, while GetString
// still asks for TH.
std::string I18nManager::GetLanguage() const {
    const std::string lang = StoredLanguage();
    const I18nResourcesManager* rc = Resources();
    return rc && rc->GetStrings(lang) ? lang : std::string(DEFAULT_LANGUAGE);
}

std::vector<std::string> I18nManager::GetLanguages() const {
    const I18nResourcesManager* rc = Resources();
    return rc ? rc->languages() : std::vector<std::string>{};
}

void I18nManager::SetLanguage(std::string_view lang) {
    // Stored before the refresh because each element reads the code back through GetString. The
    // code is passed on as given, without a check that it is loaded.
    if (QLDataManager* data = Data()) data->SetLanguage(lang);
    UpdateTexts();
    onChange.Invoke();
}

void I18nManager::NextLanguages() {
    const std::vector<std::string> codes = GetLanguages();
    // With no languages the index below would be 0 and read past the end of an empty list.
    if (codes.empty()) return;
    // Starts from the stored code, not from GetLanguage. With EN, FR and DE loaded, DE is at 2 and
    // (2 + 1) % 3 wraps to EN; a stored TH is not found and also gives EN, where GetLanguage would
    // have answered EN and moved on to FR.
    const std::string current = StoredLanguage();
    const auto it = std::find(codes.begin(), codes.end(), current);
    // A language that is not loaded counts as before the first.
    const std::size_t next = it == codes.end() ? 0 : (static_cast<std::size_t>(it - codes.begin()) + 1) % codes.size();
    SetLanguage(codes[next]);
}

// Goes through GetLanguage, so a stored language that is not loaded gets the sprite of the default
// one.
Sprite* I18nManager::GetCurrentStrite() const {
    const I18nResourcesManager* rc = Resources();
    return rc ? rc->GetSprite(GetLanguage()) : nullptr;
}

// Null and repeated elements are ignored, so an element is refreshed once per switch however often
// it registers.
void I18nManager::AddElement(I18nElement* element) {
    if (!element) return;
    for (const Ref<I18nElement>& e : _elements) {
        if (e.Get() == element) return;
    }
    _elements.emplace_back(element);
}

// Also drops references whose element is already gone, so the list is tidied at each removal.
void I18nManager::DelElement(I18nElement* element) {
    std::erase_if(_elements, [element](const Ref<I18nElement>& e) { return !e || e.Get() == element; });
}

void I18nManager::UpdateTexts() {
    // A text may be destroyed without unregistering (at quit): skip and drop it.
    std::erase_if(_elements, [](const Ref<I18nElement>& e) { return !e; });
    // Indexing with the size read anew each round keeps the loop valid if an update makes the list
    // grow. The reference is tested again because an earlier update may have destroyed the
    // element.
    for (std::size_t i = 0; i < _elements.size(); ++i) {
        if (I18nElement* e = _elements[i].Get()) e->UpdateText();
    }
}

TH_REGISTER_TYPE(I18nManager, BaseManager)

} // namespace th
