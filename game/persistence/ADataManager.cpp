#include "game/persistence/ADataManager.h"

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>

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

namespace {

// Follows where the parser is, so an error thrown halfway (a number no type
// can hold) can name its JSON path as the record readers do ("at/y", "[1]/x").
class PathTracker {
public:
    // Thrown at the first level past kMaxJsonDepth: a deeper record would
    // overflow the stack of everything that walks it afterwards.
    struct TooDeep {};

    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (frames_.size() >= kMaxJsonDepth) throw TooDeep{};
            frames_.push_back({event == Json::parse_event_t::array_start, 0, {}});
            break;
        case Json::parse_event_t::key:
            if (!frames_.empty() && parsed.is_string()) frames_.back().key = parsed.get<std::string>();
            break;
        case Json::parse_event_t::value:
            Advance();
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!frames_.empty()) frames_.pop_back();
            Advance();
            break;
        }
        return true;
    }
    std::string Path() const {
        std::string s;
        for (const Frame& f : frames_) {
            if (f.array) {
                s += "[" + std::to_string(f.index) + "]";
            } else {
                if (!s.empty()) s += '/';
                s += f.key;
            }
        }
        return s.empty() ? std::string("(root)") : s;
    }

private:
    void Advance() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }
    struct Frame {
        bool array;
        std::size_t index;
        std::string key;
    };
    std::vector<Frame> frames_;
};

// The first floating-point number in `j` that `bad` refuses, with its path;
// false when there is none.
template <class Bad> bool FindNumber(const Json& j, const Bad& bad, std::string& path) {
    if (j.is_number_float()) return bad(j.get<double>());
    if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::string inner;
            if (FindNumber(j[i], bad, inner)) {
                path = "[" + std::to_string(i) + "]" + (inner.empty() || inner.front() == '[' ? "" : "/") + inner;
                return true;
            }
        }
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string inner;
            if (FindNumber(it.value(), bad, inner)) {
                path = it.key() + (inner.empty() || inner.front() == '[' ? "" : "/") + inner;
                return true;
            }
        }
    }
    return false;
}

// JSON has no NaN or infinity: written, they would come back as null.
bool NonFinite(double d) {
    return !std::isfinite(d);
}
// Stored records hold 32-bit floats; a larger number would read as infinity.
bool BeyondFloat(double d) {
    return std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max());
}

} // namespace

bool ADataManager::ReadJson(std::string_view key, std::string_view value, Text& text, Json& out) const {
    text.key = GetKey(key);
    text.stored = Prefs::HasKey(text.key);
    // A present value of another kind reads as empty text, which fails below
    // instead of passing for the default.
    text.text = text.stored ? Prefs::GetString(text.key, "") : std::string(value);
    PathTracker where;
    try {
        out = Json::parse(text.text, std::ref(where));
    } catch (const Json::exception& e) {
        // Any of the library's errors, not only syntax: a number too large
        // for a double is an out_of_range.
        Unreadable(text, text.text.empty() ? std::string("no JSON text") : "at " + where.Path() + ": " + e.what());
        return false;
    } catch (const PathTracker::TooDeep&) {
        Unreadable(text, "at " + where.Path() + ": nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
        return false;
    }
    std::string path;
    if (FindNumber(out, BeyondFloat, path)) {
        Unreadable(text,
                   "at " + (path.empty() ? std::string("(root)") : path) + ": a number out of the range of a float");
        return false;
    }
    return true;
}

void ADataManager::WriteJson(std::string_view key, const Json& j) {
    std::string path;
    if (FindNumber(j, NonFinite, path)) {
        Log::Error("Stored value " + GetKey(key) + " not written: not a finite number at " +
                   (path.empty() ? std::string("(root)") : path) + "; the value stored before stays");
        return;
    }
    SetString(key, j.dump());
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
