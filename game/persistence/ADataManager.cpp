#include "game/persistence/ADataManager.h"

#include <ctime>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"

namespace th {

void ADataManager::Reflect(Fields<ADataManager>& f) {
    f.Field("_version", &ADataManager::_version).Field("_prefix", &ADataManager::_prefix);
}

std::string ADataManager::GetKey(std::string_view key) const {
    std::string k = _prefix;
    k += key;
    k += std::to_string(_version);
    return k;
}

bool ADataManager::HasKey(std::string_view key) const {
    return Prefs::HasKey(GetKey(key));
}
void ADataManager::DeleteKey(std::string_view key) {
    Prefs::DeleteKey(GetKey(key));
}

void ADataManager::DeleteAll(bool forceDeletion) {
    if (forceDeletion) Prefs::DeleteAll();
}

void ADataManager::ForceSave() {
    Prefs::Save();
}

int ADataManager::GetInt(std::string_view key, int defaultValue) const {
    return Prefs::GetInt(GetKey(key), defaultValue);
}
void ADataManager::SetInt(std::string_view key, int value) {
    Prefs::SetInt(GetKey(key), value);
}

bool ADataManager::GetBool(std::string_view key, bool defaultValue) const {
    return Prefs::GetInt(GetKey(key), defaultValue ? 1 : 0) == 1;
}
void ADataManager::SetBool(std::string_view key, bool value) {
    Prefs::SetInt(GetKey(key), value ? 1 : 0);
}

float ADataManager::GetFloat(std::string_view key, float defaultValue) const {
    return Prefs::GetFloat(GetKey(key), defaultValue);
}
void ADataManager::SetFloat(std::string_view key, float value) {
    Prefs::SetFloat(GetKey(key), value);
}

std::string ADataManager::GetString(std::string_view key, std::string_view value) const {
    return Prefs::GetString(GetKey(key), value);
}
void ADataManager::SetString(std::string_view key, std::string_view value) {
    Prefs::SetString(GetKey(key), value);
}

bool ADataManager::ReadJson(std::string_view key, std::string_view value, Text& text, Json& out) const {
    text.key = GetKey(key);
    text.stored = Prefs::HasKey(text.key);
    // A present value of another kind reads as empty text, which fails below
    // instead of passing for the default.
    text.text = text.stored ? Prefs::GetString(text.key, "") : std::string(value);
    try {
        out = Json::parse(text.text);
    } catch (const Json::parse_error& e) {
        Unreadable(text, text.text.empty() ? std::string("no JSON text") : std::string(e.what()));
        return false;
    }
    return true;
}

namespace {
bool SameValue(const Prefs::Entry& a, const Prefs::Entry& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case Prefs::Kind::Int:
        return a.intValue == b.intValue;
    case Prefs::Kind::Float:
        return a.floatValue == b.floatValue;
    case Prefs::Kind::String:
        return a.stringValue == b.stringValue;
    }
    return false;
}
void Copy(const Prefs::Entry& e, const std::string& key) {
    switch (e.kind) {
    case Prefs::Kind::Int:
        Prefs::SetInt(key, e.intValue);
        break;
    case Prefs::Kind::Float:
        Prefs::SetFloat(key, e.floatValue);
        break;
    case Prefs::Kind::String:
        Prefs::SetString(key, e.stringValue);
        break;
    }
}
} // namespace

void ADataManager::Unreadable(const Text& text, const std::string& problem) const {
    if (!text.stored) {
        Log::Error("Default value for " + text.key + " is not readable: " + problem);
        return;
    }
    // Keep the player's data: the next save would write over it. One copy per
    // distinct value, however often it is read. A rare path, so the whole
    // store is looked through.
    const std::vector<Prefs::Entry> all = Prefs::All();
    const Prefs::Entry* original = nullptr;
    for (const Prefs::Entry& e : all) {
        if (e.key == text.key) original = &e;
    }
    if (!original) return;
    const std::string what = original->kind == Prefs::Kind::String ? problem : "a number where JSON text belongs";
    const std::string base = text.key + ".unreadable-";
    for (const Prefs::Entry& e : all) {
        if (e.key.rfind(base, 0) == 0 && SameValue(e, *original)) {
            Log::Error("Stored value " + text.key + " is unreadable (" + what + "); already kept aside as " + e.key);
            return;
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string aside = base + stamp;
    for (int n = 2; Prefs::HasKey(aside); ++n)
        aside = base + stamp + "-" + std::to_string(n);
    Copy(*original, aside);
    Log::Error("Stored value " + text.key + " is unreadable (" + what + "); kept aside as " + aside);
}

TH_REGISTER_TYPE(ADataManager, QLBehaviour)

} // namespace th
