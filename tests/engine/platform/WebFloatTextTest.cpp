// The browser build's float text (cmake/web/compat/th_web_float_text.h),
// checked here against the desktop's full std::to_chars / std::from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "cmake/web/compat/th_web_float_text.h"

namespace {

// Holds the browser build's number writer and reader to the standard library's results. Text from
// ToChars is parsed back by std::from_chars, not by FromChars, so a shared mistake in the pair
// cannot cancel itself out. FromChars is then run beside std::from_chars on the same input, and
// error, end position and value must agree. Tables of awkward values drive both helpers for double
// and float.
template <typename T> void ExpectShortestRoundTrip(T value, int maxDigits) {
    char mine[64], full[64];
    const auto m = th_web_compat::ToChars(mine, mine + sizeof mine, value, maxDigits);
    ASSERT_EQ(m.ec, std::errc{});
    const auto f = std::to_chars(full, full + sizeof full, value);
    const std::string_view text(mine, static_cast<std::size_t>(m.ptr - mine));
    T back{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(r.ec, std::errc{}) << text;
    EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
    if (std::isnan(value))
        EXPECT_TRUE(std::isnan(back)) << text;
    else
        EXPECT_EQ(back, value) << text;
    // As many significant digits as the full library's shortest form, give
    // or take the exponent's spelling.
    auto digits = [](std::string_view s) {
        int n = 0;
        // Digits of the exponent are left out, but leading zeros count. Without an exponent
        // find_first_of gives npos and substr keeps the whole text.
        for (char c : s.substr(0, s.find_first_of("eE")))
            n += (c >= '0' && c <= '9');
        return n;
    };
    const std::string_view fullText(full, static_cast<std::size_t>(f.ptr - full));
    // An upper bound only: for 100.0 the library writes "100", three digits, and "1e+02" would
    // pass with one. The floor of 1 covers "inf", which has no digits.
    EXPECT_LE(digits(text), std::max(digits(fullText), 1)) << text << " vs " << fullText;
}

TEST(WebFloatText, WritesTheShortestTextThatReadsBackToTheSameValue) {
    // 5e-324 is the smallest subnormal double. The last literal, 2^53 + 1, has no double of its
    // own and is stored as 9007199254740992.
    const double doubles[] = {0.0,   -0.0,   1.0, 0.1,  1.0 / 3.0, 2.5e-8,   123456789.125,     1e21, 1e22, 5e-324,
                              1e308, -42.75, 0.3, 1e-7, 100.0,     16777217, 9007199254740993.0};
    for (double d : doubles)
        ExpectShortestRoundTrip(d, 17);
    const float floats[] = {0.0f, 1.5f, 0.1f, 1.0f / 3.0f, 3.4e38f, 1e-45f, -7.25f, 16777216.0f, 0.2f, 1e-5f};
    for (float f : floats)
        ExpectShortestRoundTrip(f, 9);
    ExpectShortestRoundTrip(std::numeric_limits<double>::infinity(), 17);
    ExpectShortestRoundTrip(-std::numeric_limits<float>::infinity(), 9);
}

TEST(WebFloatText, ReportsATooShortBuffer) {
    char small[3];
    EXPECT_EQ(th_web_compat::ToChars(small, small + sizeof small, 0.125, 17).ec, std::errc::value_too_large);
}

// Same outcome, same end of the number and same value as the full library.
template <typename T> void ExpectReadsAsTheLibrary(std::string_view text) {
    // No text in the table reads as -123, so a reader that reports success without storing a value
    // is caught.
    T mine = T(-123), full = T(-123);
    const auto m = th_web_compat::FromChars(text.data(), text.data() + text.size(), mine);
    const auto f = std::from_chars(text.data(), text.data() + text.size(), full);
    EXPECT_EQ(m.ec, f.ec) << '"' << text << '"';
    EXPECT_EQ(m.ptr - text.data(), f.ptr - text.data()) << '"' << text << '"';
    if (f.ec == std::errc{}) {
        if (std::isnan(full))
            EXPECT_TRUE(std::isnan(mine)) << text;
        else
            EXPECT_EQ(mine, full) << '"' << text << '"';
    }
}

TEST(WebFloatText, ReadsNumbersAsTheFullLibraryDoes) {
    // The library takes neither a leading plus nor white space, stops "1e+" after the 1, and reads
    // only the 0 of "0x10". 4e-320 is a subnormal double but out of range for float.
    const std::string_view cases[] = {
        "0",      "-0",      "1.5",
        "0.1",    "3.25e2",  "1e-7",
        "-42.75", "1.5xyz",  "12abc",
        "inf",    "-inf",    "nan",
        "1e999",  "-1e999",  "1e-999",
        "4e-320", "1e-40",   "abc",
        "",       "+1",      " 1",
        "\t2",    "-",       ".",
        ".5",     "5.",      "0x10",
        "-0x1p3", "1e",      "1e+",
        "2E3",    "00012.5", "9007199254740993",
    };
    for (std::string_view c : cases) {
        ExpectReadsAsTheLibrary<double>(c);
        ExpectReadsAsTheLibrary<float>(c);
    }
}

} // namespace
