/*
 * Works out the system language from a forced value or from the process environment. Language
 * returns the override when there is one; otherwise it takes the first non-empty locale variable
 * and passes it to FromLocaleName, which looks up the language code in kIso. Nothing is cached, so
 * each call without an override reads the environment again.
 */
#include "engine/device/SystemLanguage.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace th {

namespace {
std::optional<SystemLanguage> g_override;

struct Iso {
    std::string_view code;
    SystemLanguage language;
};
// ISO 639 codes (two or three letters, old and new forms).
constexpr Iso kIso[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},        {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian},    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese},       {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},
    {"fo", SystemLanguage::Faroese},       {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},
    {"iw", SystemLanguage::Hebrew},        {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese},      {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"no", SystemLanguage::Norwegian},     {"nb", SystemLanguage::Norwegian},
    {"nn", SystemLanguage::Norwegian},     {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},       {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
};

// An empty variable counts as unset: with LC_ALL="" and LANG="pl_PL" the search goes on to LANG.
// The returned pointer belongs to the environment, so use it before a variable is changed.
const char* FirstSet(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) return v;
    }
    return nullptr;
}
} // namespace

SystemLanguage SystemLocale::FromLocaleName(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::string lang;
    // After the loop `i` is the index just past the letters: "pt_BR.UTF-8" gives lang "pt" and i =
    // 2, and the Chinese case below reads the territory from there.
    std::size_t i = 0;
    // The casts to unsigned char are needed because the cctype functions are undefined for
    // negative char values.
    for (; i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])); ++i)
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
    // "C.UTF-8" ends up here as well, since the scan stops at the dot.
    if (lang.empty() || lang == "c" || lang == "posix") return SystemLanguage::Unknown;
    for (const Iso& e : kIso) {
        // The whole code has to match, so "fil" is not mistaken for "fi" and ends as Unknown.
        if (e.code != lang) continue;
        if (e.language != SystemLanguage::Chinese) return e.language;
        // zh_TW, zh_HK and zh_MO write traditional characters, zh_CN and zh_SG simplified.
        const std::string_view rest = locale.substr(i);
        // Only the start of the rest is compared, so "zh_TW.UTF-8", with the rest "_TW.UTF-8",
        // still matches.
        if (rest.starts_with("_TW") || rest.starts_with("_HK") || rest.starts_with("_MO") || rest.starts_with("-Hant"))
            return SystemLanguage::ChineseTraditional;
        if (rest.starts_with("_CN") || rest.starts_with("_SG") || rest.starts_with("-Hans"))
            return SystemLanguage::ChineseSimplified;
        // A bare "zh", or one with a suffix not listed above, stays plain Chinese.
        return SystemLanguage::Chinese;
    }
    return SystemLanguage::Unknown;
}

SystemLanguage SystemLocale::Language() {
    // An override of Unknown is still an answer; only nullopt leads on to the environment.
    if (g_override) return *g_override;
    // The first non-empty variable decides even if it maps to nothing: LC_ALL="C" gives Unknown
    // whatever LANG says.
    const char* locale = FirstSet({"TH_SYSTEM_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    return locale ? FromLocaleName(locale) : SystemLanguage::Unknown;
}

void SystemLocale::SetLanguageOverride(std::optional<SystemLanguage> language) {
    g_override = language;
}

} // namespace th
