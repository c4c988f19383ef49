/*
 * Converts colours from packed integers, to and from HTML text, and compares and blends them.
 * ToHtml writes the eight-digit form, which ParseHtml reads back with channels rounded to steps of
 * 1/255. Text that does not parse gives nullopt rather than a default colour.
 */
#include "engine/core/Color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace th {

// 0xFF8000 gives red 1, green 128/255 and blue 0; bits above the low 24 are ignored.
Color Color::FromHex(unsigned rgb, float alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

// One channel alone may differ by just under 0.00001, far less than an 8-bit step of 1/255. A NaN
// channel makes the result false.
bool Color::operator==(const Color& o) const {
    const float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
    return dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The unsigned char cast matters: tolower is undefined for negative values other than EOF.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

std::optional<Color> Color::ParseHtml(std::string_view text) {
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNames[] = {
        {"red", {1, 0, 0, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"blue", {0, 0, 1, 1}},
        {"darkblue", {0, 0, 0.627f, 1}},
        {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
        {"purple", {0.502f, 0, 0.502f, 1}},
        {"yellow", {1, 1, 0, 1}},
        {"lime", {0, 1, 0, 1}},
        {"fuchsia", {1, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},
        {"silver", {0.753f, 0.753f, 0.753f, 1}},
        {"grey", {0.502f, 0.502f, 0.502f, 1}},
        {"black", {0, 0, 0, 1}},
        {"orange", {1, 0.647f, 0, 1}},
        {"brown", {0.647f, 0.165f, 0.165f, 1}},
        {"maroon", {0.502f, 0, 0, 1}},
        {"green", {0, 0.502f, 0, 1}},
        {"olive", {0.502f, 0.502f, 0, 1}},
        {"navy", {0, 0, 0.502f, 1}},
        {"teal", {0, 0.502f, 0.502f, 1}},
        {"aqua", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
    };
    if (text.empty()) return std::nullopt;
    if (text[0] != '#') {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto& n : kNames) {
            if (lower == n.name) return n.color;
        }
        return std::nullopt;
    }
    std::string_view hex = text.substr(1);
    // Checked up front, because pair and single would work HexDigit's -1 into a channel.
    for (char c : hex) {
        if (HexDigit(c) < 0) return std::nullopt;
    }
    auto pair = [&](std::size_t i) { return (HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])) / 255.0f; };
    // Times 17 doubles the digit: 8 becomes 136, which is 0x88, so "#F80" equals "#FF8800".
    auto single = [&](std::size_t i) { return (HexDigit(hex[i]) * 17) / 255.0f; };
    switch (hex.size()) {
    case 3:
        return Color{single(0), single(1), single(2), 1};
    case 4:
        return Color{single(0), single(1), single(2), single(3)};
    case 6:
        return Color{pair(0), pair(2), pair(4), 1};
    case 8:
        return Color{pair(0), pair(2), pair(4), pair(6)};
    default:
        return std::nullopt;
    }
}

std::string Color::ToHtml() const {
    // Clamping keeps each channel to two digits: 1.5 gives FF, and 0.5 gives 127.5, rounded to
    // 128, or 80.
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Exactly '#', eight digits and the terminator.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buf;
}

// t is not clamped: from 0.2 to 0.6, t = 2 gives 1.0.
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace th
