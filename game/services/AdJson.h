#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace th {

// One cross-promotion advertisement, as the back end's "ads/request" answers
// it: another game of the publisher, its video and its store link.
struct AdJson {
    std::string game_key;
    int game_id = 0;
    int video_id = 0;
    int device_id = 0;
    std::string link;  // the store page opened on a click
    std::string video; // the video's address
    std::string name;  // the advertised game's name

    // The advertisement in `data`; none, with `error` naming the member that
    // is missing or of the wrong kind. Every member is required.
    static std::optional<AdJson> FromJson(const nlohmann::ordered_json& data, std::string& error);
};

} // namespace th
