#pragma once
#include <optional>
#include <string_view>

namespace th {

// The languages a phone reports as its system language.
enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    Unknown,
};

class SystemLocale {
public:
    // The device's language. On a desktop: the POSIX locale of the process
    // (TH_SYSTEM_LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), Unknown for "C",
    // "POSIX" or nothing set.
    static SystemLanguage Language();
    // Forces the answer (tests); nullopt asks the environment again.
    static void SetLanguageOverride(std::optional<SystemLanguage> language);
    // A POSIX locale name ("uk_UA.UTF-8", "pt", "zh_TW") as a language.
    static SystemLanguage FromLocaleName(std::string_view locale);
};

} // namespace th
