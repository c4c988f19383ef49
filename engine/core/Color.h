#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace th {

// A linear RGBA colour, channels 0..1.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static Color FromHex(unsigned rgb, float alpha = 1.0f);

    glm::vec4 ToVec4() const { return {r, g, b, a}; }
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    // The engine's colour equality: the squared distance of the four channels
    // below 9.9999994e-11.
    bool operator==(const Color& o) const;

    // "#RGB", "#RRGGBB", "#RRGGBBAA" or a few colour names; nullopt when unparsable.
    static std::optional<Color> ParseHtml(std::string_view text);
    // "#RRGGBBAA"
    std::string ToHtml() const;
};

Color Lerp(const Color& a, const Color& b, float t);

} // namespace th
