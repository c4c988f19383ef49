/*
 * Loads each language's texts once into a map of maps and answers look-ups from it. EnsureLoaded
 * fills the map, from Awake or from an earlier caller, and the getters read whatever is there
 * without starting a load. A look-up goes from GetString through Find to GetStrings, and a miss at
 * either level comes back as null until GetString turns it into the key.
 */
#include "game/services/I18nResourcesManager.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace th {

namespace {
constexpr std::string_view kFolder = "I18n";
constexpr std::string_view kBaseFolder = "I18nBase/";
constexpr std::string_view kSprites = "Sprites/I18n/";

// A translation file: a JSON object of string keys to string values. A
// value of another kind is reported and skipped; the rest of the file loads.
bool ParseStrings(const std::string& file, const std::string& text, I18nResourcesManager::Strings& out) {
    Json j;
    ReadContext ctx{file};
    if (!ParseJson(text, j, ctx)) return false;
    if (!j.is_object()) {
        Log::Error("[I18n] " + file + ": expected an object of keys to texts, got " + j.dump().substr(0, 40));
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) {
            Log::Error("[I18n] " + file + ": " + it.key() + ": expected a text, got " +
                       it.value().dump().substr(0, 40));
            continue;
        }
        out.emplace(it.key(), it.value().get<std::string>());
    }
    return true;
}
} // namespace

void I18nResourcesManager::Reflect(Fields<I18nResourcesManager>&) {}

void I18nResourcesManager::Awake() {
    AResourcesManager::Awake();
    EnsureLoaded();
}

void I18nResourcesManager::EnsureLoaded() {
    if (_loaded) return;
    // Set before the loading, so files that fail are not tried again by a later call.
    _loaded = true;
    for (const auto& [code, text] : Assets::LoadAllText(kFolder)) {
        Strings strings;
        // A file that does not parse adds neither texts nor a language code, even if a shared file
        // exists for it.
        if (!ParseStrings(std::string(kFolder) + "/" + code, text, strings)) continue;
        const std::string basePath = std::string(kBaseFolder) + code;
        if (const std::optional<std::string> base = Assets::LoadText(basePath)) {
            Strings shared;
            // The result is not checked: a shared file that fails to parse leaves this map empty,
            // and the merge then adds nothing.
            ParseStrings(basePath, *base, shared);
            // The game's own file wins key by key.
            strings.merge(shared);
        }
        i18ns.insert_or_assign(code, std::move(strings));
        _languages.push_back(code);
    }
    DebugLog(CountLine(kFolder, _languages.size(), "I18n"));
}

// The pointer leads into i18ns, so it holds only while that entry stays in the map.
const I18nResourcesManager::Strings* I18nResourcesManager::GetStrings(std::string_view lang) const {
    const auto it = i18ns.find(lang);
    return it == i18ns.end() ? nullptr : &it->second;
}

const std::string* I18nResourcesManager::Find(std::string_view key, std::string_view lang) const {
    const Strings* strings = GetStrings(lang);
    if (!strings) return nullptr;
    const auto it = strings->find(key);
    return it == strings->end() ? nullptr : &it->second;
}

// An empty translation counts as found and comes back empty; only a missing one gives the key.
std::string I18nResourcesManager::GetString(std::string_view key, std::string_view lang) const {
    const std::string* s = Find(key, lang);
    return s ? *s : std::string(key);
}

Sprite* I18nResourcesManager::GetSprite(std::string_view lang) const {
    return Load<Sprite>(std::string(kSprites) + std::string(lang));
}

TH_REGISTER_TYPE(I18nResourcesManager, AResourcesManager)

} // namespace th
