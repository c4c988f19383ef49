#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace th {

// Writing JSON text straight into a buffer, for records built often enough
// that a document tree per record would cost too much.

// `s` as a JSON string, quotes included. Control characters are escaped;
// bytes that are no valid UTF-8 become U+FFFD, so the text always parses.
void AppendJsonString(std::string& out, std::string_view s);
// The shortest text that reads back as `v`; 0 for NaN and infinities,
// which JSON cannot hold.
void AppendJsonNumber(std::string& out, float v);
void AppendJsonNumber(std::string& out, long long v);
inline void AppendJsonNumber(std::string& out, int v) {
    AppendJsonNumber(out, static_cast<long long>(v));
}
inline void AppendJsonBool(std::string& out, bool v) {
    out += v ? "true" : "false";
}

// An answer of the publisher's API, {"data": ...}: true with `data` set to
// its member "data"; false with `error` saying what was wrong (not JSON, no
// object, no "data", nested too deep). Never throws.
bool ReadDataReply(std::string_view body, nlohmann::ordered_json& data, std::string& error);

} // namespace th
