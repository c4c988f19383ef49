#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Reflect.h"

namespace th {

// Reads and writes bare JSON arrays of records through the record reader and
// writer, which only handle objects: the array travels as the member `data`.
template <class T> class JsonUtilityArray {
public:
    struct ObjectJson {
        std::vector<T> data;
        static void Reflect(Fields<ObjectJson>& f) { f.Field("data", &ObjectJson::data); }
    };

    // The records of a JSON array text; nullopt (with the problem logged)
    // when the text is not an array of such records.
    static std::optional<std::vector<T>> FromJson(std::string_view str) {
        const std::string wrapped = "{\"data\":" + std::string(str) + "}";
        Json j;
        ReadContext ctx("JsonUtilityArray");
        // Never throws, refuses nesting deep enough to overflow the stack, and
        // logs what was wrong itself.
        if (!ParseJson(wrapped, j, ctx)) return std::nullopt;
        ObjectJson o;
        try {
            if (!th::FromJson(j, o, "JsonUtilityArray")) return std::nullopt;
        } catch (const Json::exception& e) {
            Log::Error(std::string("JsonUtilityArray: ") + e.what());
            return std::nullopt;
        }
        return std::move(o.data);
    }

    static std::string ToJson(const std::vector<T>& data) {
        ObjectJson o{data};
        const std::string text = th::ToJson(o).dump();
        // Strip {"data": and the closing brace, leaving the bare array.
        return text.substr(8, text.size() - 9);
    }
};

} // namespace th
