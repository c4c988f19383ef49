/*
 * Turns one parsed JSON value into an AdJson or an error text about the first member that fails.
 * FromJson runs the two readers in a fixed order; each writes `out` only on success and `error`
 * only on failure, and the first failure ends the reading.
 */
#include "game/services/AdJson.h"

#include <limits>

namespace th {
namespace {

using Json = nlohmann::ordered_json;

bool ReadString(const Json& data, const char* key, std::string& out, std::string& error) {
    const auto it = data.find(key);
    if (it == data.end()) {
        error = std::string("no member '") + key + "'";
        return false;
    }
    // A null member is present but not a string, so it is reported here and not as missing.
    if (!it->is_string()) {
        error = std::string("member '") + key + "' is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadInt(const Json& data, const char* key, int& out, std::string& error) {
    const auto it = data.find(key);
    if (it == data.end()) {
        error = std::string("no member '") + key + "'";
        return false;
    }
    // Whole numbers only: 3.5 or "3" is no id.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        // 2147483647 is the largest value accepted; one more is out of range.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            error = std::string("member '") + key + "' is out of range";
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    // Also true for unsigned values, so the unsigned branch must come first: read as a signed
    // 64-bit number, 18446744073709551615 would become -1 and pass the range check.
    if (it->is_number_integer()) {
        const auto v = it->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            error = std::string("member '") + key + "' is out of range";
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    error = std::string("member '") + key + "' is not a whole number";
    return false;
}

} // namespace

std::optional<AdJson> AdJson::FromJson(const Json& data, std::string& error) {
    // Without this check an array would be reported as lacking 'game_key', since find gives end()
    // on anything but an object.
    if (!data.is_object()) {
        error = "the advertisement is not an object";
        return std::nullopt;
    }
    AdJson ad;
    // The || chain stops at the first failure, so `error` keeps that message and the half-filled
    // `ad` is dropped.
    if (!ReadString(data, "game_key", ad.game_key, error) || !ReadInt(data, "game_id", ad.game_id, error) ||
        !ReadInt(data, "video_id", ad.video_id, error) || !ReadInt(data, "device_id", ad.device_id, error) ||
        !ReadString(data, "link", ad.link, error) || !ReadString(data, "video", ad.video, error) ||
        !ReadString(data, "name", ad.name, error))
        return std::nullopt;
    return ad;
}

} // namespace th
