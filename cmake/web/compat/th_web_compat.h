// Included before every source of the web build (cmake/Web.cmake).
//
// Emscripten's libc++ 13 has std::to_chars / std::from_chars for integers
// only. Until the code goes through its own float-text helper, these
// overloads give the floating-point forms the code uses: the shortest text
// that reads back to the same value, and a strict reader (no leading space
// or '+', as std::from_chars). Fixed and scientific choices may differ
// from a full library's text; the values do not.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace th_web_compat {
template <typename T>
inline std::to_chars_result ToChars(char* first, char* last, T value, int maxDigits) {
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

template <typename T>
inline std::from_chars_result FromChars(const char* first, const char* last, T& value) {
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
    if (errno == ERANGE || (std::isinf(v) && !std::isinf(d))) return {ptr, std::errc::result_out_of_range};
    value = v;
    return {ptr, std::errc{}};
}
} // namespace th_web_compat

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    return th_web_compat::ToChars(first, last, value, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return th_web_compat::ToChars(first, last, value, 17);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return th_web_compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return th_web_compat::FromChars(first, last, value);
}
} // namespace std
#endif
