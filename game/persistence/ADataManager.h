#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Reflect.h"
#include "game/core/QLBehaviour.h"

namespace th {

// Base of the components that persist data. Values live in the stored
// preferences under keys composed of the prefix, the caller's key and the
// version ("LEVEL" -> "LEVEL1"); nothing is cached. Records are stored as
// their JSON text.
//
// Unreadable records. GetObject/GetArray give nullopt when the stored text is
// not JSON, holds a number no type can take, or does not fit T; they never
// hand back the default in its place. By then the error is logged (naming the
// stored key, the JSON path and the problem) and the stored text is copied
// aside under "<key>.unreadable-<time>". What a caller does with nullopt:
// - it keeps what it holds and applies nothing: the stock keeps its counts,
//   the character stays where the scene put it, the world loader builds
//   nothing from that key; the default is never applied in its place;
// - it logs nothing more (the read did) and deletes nothing;
// - its next save may write over the key: the unreadable text is kept
//   aside, so nothing the player had is lost.
// Writing refuses what could not be read back: a record or float holding a
// non-finite number is not stored (logged, the previous value stays).
class ADataManager : public QLBehaviour {
public:
    explicit ADataManager(std::string p = "", int v = 1) : _version(v), _prefix(std::move(p)) {}

    std::string GetKey(std::string_view key) const;
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Only with forceDeletion: every key of the whole store goes, other
    // managers' keys included.
    void DeleteAll(bool forceDeletion);
    void ForceSave();

    int GetInt(std::string_view key, int defaultValue) const;
    void SetInt(std::string_view key, int value);
    // Stored as 1 or 0; true only when the stored int is exactly 1.
    bool GetBool(std::string_view key, bool defaultValue) const;
    void SetBool(std::string_view key, bool value);
    float GetFloat(std::string_view key, float defaultValue) const;
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view value) const;
    void SetString(std::string_view key, std::string_view value);

    // The record under `key`, parsed from its JSON text; `value` is the JSON
    // text used when the key is absent.
    template <class T> [[nodiscard]] std::optional<T> GetObject(std::string_view key, std::string_view value) const {
        Text text;
        Json j;
        if (!ReadJson(key, value, text, j)) return std::nullopt;
        T out{};
        ReadContext ctx("stored value " + text.key);
        try {
            FieldCodec<T>::Read(j, out, ctx);
        } catch (const Json::exception& e) {
            Unreadable(text, "at " + ctx.PathString() + ": " + e.what());
            return std::nullopt;
        }
        if (ctx.errorCount() > 0) {
            Unreadable(text, ctx.messages().front());
            return std::nullopt;
        }
        return out;
    }
    // Not written (logged, the stored value stays) when `value` holds a
    // non-finite number: JSON has none, and it would read back as unreadable.
    template <class T> void SetObject(std::string_view key, const T& value) { WriteJson(key, th::ToJson(value)); }
    // Callers pass "[]" as the default, so an absent key is an empty array.
    template <class T>
    [[nodiscard]] std::optional<std::vector<T>> GetArray(std::string_view key, std::string_view value) const {
        return GetObject<std::vector<T>>(key, value);
    }
    template <class T> void SetArray(std::string_view key, const std::vector<T>& value) { SetObject(key, value); }

    static void Reflect(Fields<ADataManager>& f);

protected:
    int _version = 1;
    std::string _prefix;

private:
    struct Text {
        std::string key;     // the stored key
        std::string text;    // what was parsed
        bool stored = false; // false: the caller's default
    };
    // Reads the text under `key` (or `value` when absent) and parses it;
    // false, reported, when it is not JSON.
    bool ReadJson(std::string_view key, std::string_view value, Text& text, Json& out) const;
    // Logs the problem and keeps a stored text aside.
    void Unreadable(const Text& text, const std::string& problem) const;
    void WriteJson(std::string_view key, const Json& j);
};

} // namespace th
