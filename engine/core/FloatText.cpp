#include "engine/core/FloatText.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace th {
namespace float_text_fallback {
namespace {

// printf and strtod follow the C locale's decimal point; our text always uses '.'.
char LocalePoint() {
    const char* p = std::localeconv()->decimal_point;
    return p && p[0] ? p[0] : '.';
}

template <class T> T ParseC(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// Significant decimal digits, '\0'-terminated; never more than 17.
struct Digits {
    char d[24] = {};
    int n = 0;
};

// Reads DIGITS and the decimal exponent of the first one back as a T.
template <class T> T FromDigits(const Digits& digits, int exponent) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%c%se%d", digits.d[0], LocalePoint(), digits.d + 1, exponent);
    return ParseC<T>(buf);
}

// Adds one unit in the last place of DIGITS (up when UP, else down), keeping the
// digit count: 999 + 1 is 100 with the exponent one higher, 100 - 1 is 999 one lower.
void StepLastDigit(Digits& digits, int& exponent, bool up) {
    char* d = digits.d;
    int i = digits.n - 1;
    if (up) {
        while (i >= 0 && d[i] == '9')
            d[i--] = '0';
        if (i < 0) {
            d[0] = '1'; // the rest are zeros now
            ++exponent;
        } else {
            ++d[i];
        }
    } else {
        while (i >= 0 && d[i] == '0')
            d[i--] = '9';
        --d[i]; // the first digit is never 0
        if (d[0] == '0') {
            std::memmove(d, d + 1, static_cast<std::size_t>(digits.n - 1));
            d[digits.n - 1] = '9';
            --exponent;
        }
    }
}

// The shortest decimal digits (no trailing zeros) and exponent that read back as
// the finite, positive A; of two such, the nearer one.
template <class T> void ShortestDigits(T a, Digits& digits, int& exponent) {
    constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
    for (int p = 1; p <= kMaxDigits; ++p) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(a));
        digits.n = 0;
        const char* c = buf;
        for (; *c && *c != 'e'; ++c)
            if (*c >= '0' && *c <= '9') digits.d[digits.n++] = *c;
        digits.d[digits.n] = '\0';
        exponent = std::atoi(c + 1);
        const T nearest = FromDigits<T>(digits, exponent);
        bool found = nearest == a;
        if (!found && p < kMaxDigits) {
            // Near a power of two the values that read back lie further on one side
            // than the other, so the neighbour across A can fit where the nearest misses.
            Digits other = digits;
            int otherExponent = exponent;
            StepLastDigit(other, otherExponent, nearest < a);
            if (FromDigits<T>(other, otherExponent) == a) {
                digits = other;
                exponent = otherExponent;
                found = true;
            }
        }
        if (found || p == kMaxDigits) break;
    }
    while (digits.n > 1 && digits.d[digits.n - 1] == '0')
        digits.d[--digits.n] = '\0';
}

std::to_chars_result Put(char* first, char* last, const char* text, std::size_t n) {
    if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

template <class T> std::to_chars_result Shortest(char* first, char* last, T v) {
    const bool negative = std::signbit(v);
    if (std::isnan(v)) return negative ? Put(first, last, "-nan", 4) : Put(first, last, "nan", 3);
    if (std::isinf(v)) return negative ? Put(first, last, "-inf", 4) : Put(first, last, "inf", 3);
    if (v == 0) return negative ? Put(first, last, "-0", 2) : Put(first, last, "0", 1);
    const T a = std::fabs(v);
    Digits digits;
    int x = 0;
    ShortestDigits(a, digits, x);
    const int n = digits.n;
    const int absX = x < 0 ? -x : x;
    const int sciLength = n + (n > 1 ? 1 : 0) + 2 + (absX >= 100 ? 3 : 2);
    const int fixedLength = x >= 0 ? (n > x + 1 ? n + 1 : x + 1) : n + 1 - x;

    // At most 25 characters: the sign and 24 (the longer form is never taken).
    char text[48];
    int at = 0;
    if (negative) text[at++] = '-';
    if (fixedLength <= sciLength) {
        if (x >= 0 && n <= x + 1) {
            // A whole number: its exact digits, as the standard overloads write them.
            at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at), "%.0f", static_cast<double>(a));
        } else if (x >= 0) {
            std::memcpy(text + at, digits.d, static_cast<std::size_t>(x + 1));
            at += x + 1;
            text[at++] = '.';
            std::memcpy(text + at, digits.d + x + 1, static_cast<std::size_t>(n - x - 1));
            at += n - x - 1;
        } else {
            text[at++] = '0';
            text[at++] = '.';
            for (int i = 0; i < -x - 1; ++i)
                text[at++] = '0';
            std::memcpy(text + at, digits.d, static_cast<std::size_t>(n));
            at += n;
        }
    } else {
        text[at++] = digits.d[0];
        if (n > 1) {
            text[at++] = '.';
            std::memcpy(text + at, digits.d + 1, static_cast<std::size_t>(n - 1));
            at += n - 1;
        }
        at += std::snprintf(text + at, sizeof text - static_cast<std::size_t>(at), "e%c%02d", x < 0 ? '-' : '+', absX);
    }
    return Put(first, last, text, static_cast<std::size_t>(at));
}

bool StartsWithWord(const char* p, const char* last, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - p) < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class T> std::from_chars_result Read(const char* first, const char* last, T& out) {
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative) ++p;

    if (StartsWithWord(p, last, "inf")) {
        p += StartsWithWord(p, last, "infinity") ? 8 : 3;
        out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return {p, std::errc()};
    }
    if (StartsWithWord(p, last, "nan")) {
        p += 3;
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (IsDigit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_'))
                ++q;
            if (q < last && *q == ')') p = q + 1;
        }
        out = std::copysign(std::numeric_limits<T>::quiet_NaN(), negative ? T(-1) : T(1));
        return {p, std::errc()};
    }

    // The decimal form, checked here since strtod would also take what
    // from_chars does not (leading space, '+', hexadecimal).
    bool anyDigit = false, nonZero = false;
    const char* pointAt = nullptr;
    for (; p < last && IsDigit(*p); ++p) {
        anyDigit = true;
        nonZero |= *p != '0';
    }
    if (p < last && *p == '.') {
        pointAt = p++;
        for (; p < last && IsDigit(*p); ++p) {
            anyDigit = true;
            nonZero |= *p != '0';
        }
    }
    if (!anyDigit) return {first, std::errc::invalid_argument};
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && IsDigit(*q)) {
            while (q < last && IsDigit(*q))
                ++q;
            p = q;
        }
    }

    // strtod wants a terminated string; numbers as long as the buffer are rare.
    const std::size_t length = static_cast<std::size_t>(p - first);
    char small[64];
    std::string large;
    char* text = small;
    if (length >= sizeof small) {
        large.resize(length);
        text = large.data();
    }
    std::memcpy(text, first, length);
    text[length] = '\0';
    if (pointAt) text[pointAt - first] = LocalePoint();
    const T value = ParseC<T>(text);
    if (std::isinf(value) || (value == 0 && nonZero)) return {p, std::errc::result_out_of_range};
    out = value;
    return {p, std::errc()};
}

} // namespace

std::to_chars_result ShortestText(char* first, char* last, float v) {
    return Shortest(first, last, v);
}
std::to_chars_result ShortestText(char* first, char* last, double v) {
    return Shortest(first, last, v);
}
std::from_chars_result ReadFloat(const char* first, const char* last, float& out) {
    return Read(first, last, out);
}
std::from_chars_result ReadFloat(const char* first, const char* last, double& out) {
    return Read(first, last, out);
}

} // namespace float_text_fallback

#if TH_FLOAT_TEXT_FALLBACK
std::to_chars_result ShortestText(char* first, char* last, float v) {
    return float_text_fallback::ShortestText(first, last, v);
}
std::to_chars_result ShortestText(char* first, char* last, double v) {
    return float_text_fallback::ShortestText(first, last, v);
}
std::from_chars_result ReadFloat(const char* first, const char* last, float& out) {
    return float_text_fallback::ReadFloat(first, last, out);
}
std::from_chars_result ReadFloat(const char* first, const char* last, double& out) {
    return float_text_fallback::ReadFloat(first, last, out);
}
#else
std::to_chars_result ShortestText(char* first, char* last, float v) {
    return std::to_chars(first, last, v);
}
std::to_chars_result ShortestText(char* first, char* last, double v) {
    return std::to_chars(first, last, v);
}
std::from_chars_result ReadFloat(const char* first, const char* last, float& out) {
    return std::from_chars(first, last, out);
}
std::from_chars_result ReadFloat(const char* first, const char* last, double& out) {
    return std::from_chars(first, last, out);
}
#endif

} // namespace th
