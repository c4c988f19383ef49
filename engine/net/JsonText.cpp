/*
 * Writes JSON strings and numbers by appending to a caller's text, and reads replies whose payload
 * sits in a "data" member. Strings come out as valid UTF-8 whatever bytes go in, because each
 * sequence is checked before it is copied. ReadDataReply measures the nesting first, then parses,
 * then moves the payload out; on failure it sets the error and leaves the caller's data untouched.
 */
#include "engine/net/JsonText.h"

#include <charconv>
#include <cmath>

#include "engine/core/FloatText.h"

namespace th {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // Checks the bound first, so a sequence cut off by the end of the text is invalid and not read
    // past.
    auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms, so they fall through to 0, as do stray
    // continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        const unsigned char c1 = b(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0; // overlong
        if (c == 0xED && c1 > 0x9F) return 0; // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        const unsigned char c1 = b(i + 1);
        if (c == 0xF0 && c1 < 0x90) return 0; // overlong
        if (c == 0xF4 && c1 > 0x8F) return 0; // past U+10FFFF
        return 4;
    }
    return 0;
}

// Deep enough for any answer of the API; deeper text is refused before the
// parser recurses into it.
constexpr int kMaxDepth = 64;

// Counts brackets outside strings without checking that they match, which is left to the parser.
// 64 open levels pass, the 65th is refused.
bool TooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = Utf8Length(s, i);
            if (n == 0) {
                // Writes U+FFFD and moves on one byte, so E2 82 followed by 'A' gives two
                // replacement characters and then the 'A'.
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s.data() + i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, float v) {
    // JSON has no NaN or infinity, so both are written as 0.
    if (!std::isfinite(v)) {
        out += '0';
        return;
    }
    char buf[32];
    const auto r = ShortestText(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendJsonNumber(std::string& out, long long v) {
    // The longest value, the minimum of long long, takes 20 characters.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

bool ReadDataReply(std::string_view body, nlohmann::ordered_json& data, std::string& error) {
    if (TooDeep(body)) {
        error = "the answer nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    // With exceptions off, bad text gives a discarded value instead of a throw.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(body, nullptr, false);
    if (doc.is_discarded()) {
        error = "the answer is not JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = "the answer is not a JSON object";
        return false;
    }
    const auto it = doc.find("data");
    if (it == doc.end()) {
        error = "the answer has no \"data\" member";
        return false;
    }
    // A "data" member that is null still counts as found and returns true.
    data = std::move(*it);
    return true;
}

} // namespace th
