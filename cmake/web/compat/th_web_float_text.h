// Shortest round-trip float text and a strict float reader on snprintf and
// strtod, for a C++ library without floating-point std::to_chars /
// std::from_chars (emscripten's libc++ 13); th_web_compat.h maps the std
// names onto these. Tested on the desktop against the full library.
#pragma once
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace th_web_compat {
template <typename T> inline std::to_chars_result ToChars(char* first, char* last, T value, int maxDigits) {
    char buf[64];
    int n = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::isnan(value) || std::isinf(value)) break;
        T back = static_cast<T>(std::strtod(buf, nullptr));
        if (back == value) break;
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, static_cast<std::size_t>(n));
    return {first + n, std::errc{}};
}

template <typename T> inline std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    char buf[128];
    std::size_t len = static_cast<std::size_t>(last - first);
    if (len == 0 || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r'))
        return {first, std::errc::invalid_argument};
    if (len >= sizeof buf) len = sizeof buf - 1;
    std::memcpy(buf, first, len);
    buf[len] = 0;
    // Hexadecimal is not the general format: "0x1" reads as 0.
    const char* digits = buf[0] == '-' ? buf + 1 : buf;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) buf[digits + 1 - buf] = 0;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(buf, &end);
    if (end == buf) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - buf);
    const T v = static_cast<T>(d);
    // Too large, or so small that nothing but zero is left; a subnormal
    // result (strtod's ERANGE too) is a value.
    if ((std::isinf(v) && !std::isinf(d)) || (std::isinf(d) && errno == ERANGE) || (v == 0 && errno == ERANGE) ||
        (v == 0 && d != 0))
        return {ptr, std::errc::result_out_of_range};
    value = v;
    return {ptr, std::errc{}};
}
} // namespace th_web_compat
