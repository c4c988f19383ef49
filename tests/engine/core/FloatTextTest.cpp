/*
 * Checks how floats and doubles are written as text and read back, on the path in use and on the
 * fallback in float_text_fallback. Fixed tables pin the exact text, the number of characters taken
 * and the error code. Sweeps over powers of two, random bit patterns and typed decimals then hold
 * the fallback's writing against std::to_chars, and a last loop reads its own text back. Text goes
 * into small stack buffers, and the returned pointer marks its end. The random generators have
 * fixed seeds, so a failing value turns up again on the next run.
 */
#include "engine/core/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace th {
namespace {

namespace fb = float_text_fallback;

// Writes through the path in use. 32 bytes are enough for a double: a sign, 17 digits, a point and
// an exponent such as e-308 come to 24 characters, and the fixed form is chosen only when it is no
// longer than that.
template <class T> std::string Text(T v) {
    char buf[32];
    const auto r = ShortestText(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// The same steps through the fallback, kept apart so that each row of the table below can be
// checked on both paths.
template <class T> std::string FallbackText(T v) {
    char buf[32];
    const auto r = fb::ShortestText(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// What the game writes today, on both paths: shortest digits, fixed or
// scientific by length (fixed on a tie), whole numbers with their exact digits.
TEST(FloatTextTest, WritesTheShortestRoundTripText) {
    // The value is held as a double, and asFloat narrows it before writing. That changes the
    // digits needed: 1.0 / 3 takes 8 as a float and 16 as a double.
    struct Case {
        double value;
        bool asFloat;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 10000 and 1e+04 both take five characters, so the tie goes to fixed; 100000 takes six
    // against five, so 1e5 becomes 1e+05. In the same way 0.001 stays fixed and 0.0001 does not.
    // 1234567823360 is the exact value of the float nearest to 1.2345678e12, not its shortest
    // digits padded with zeros.
    const Case cases[] = {
        {0.1, true, "0.1"},
        {0.1, false, "0.1"},
        {1.0 / 3, true, "0.33333334"},
        {1.0 / 3, false, "0.3333333333333333"},
        {-2.5, true, "-2.5"},
        {0.0, true, "0"},
        {-0.0, false, "-0"},
        {1e4, false, "10000"},
        {1e5, false, "1e+05"},
        {1e-5, true, "1e-05"},
        {0.0001, false, "1e-04"},
        {0.001, false, "0.001"},
        {1e10, true, "1e+10"},
        {1.2345678e12, true, "1234567823360"},
        {1.2345678901234567e21, false, "1234567890123456774144"},
        {16777216.0, true, "16777216"},
        {3.4028234663852886e38, true, "3.4028235e+38"},
        {1e-45, true, "1e-45"},
        {5e-324, false, "5e-324"},
        {1.7976931348623157e308, false, "1.7976931348623157e+308"},
        {123.456, true, "123.456"},
        {inf, true, "inf"},
        {-inf, false, "-inf"},
        {nan, true, "nan"},
        {-nan, false, "-nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.asFloat) {
            EXPECT_EQ(Text(static_cast<float>(c.value)), c.text);
            EXPECT_EQ(FallbackText(static_cast<float>(c.value)), c.text);
        } else {
            EXPECT_EQ(Text(c.value), c.text);
            EXPECT_EQ(FallbackText(c.value), c.text);
        }
    }
}

// Powers of two (and the value just below each) are where the values that read
// back lie unevenly around the number; the rest are random bit patterns.
template <class T, class Bits> void ExpectFallbackWritesAsStandard(std::mt19937_64& random, int count) {
    // An ASSERT leaves only the function it stands in, here the lambda, so the sweep goes on to
    // the next value after a mismatch. Hexfloat prints the value exactly, without relying on the
    // decimal text under test.
    auto expectSame = [](T v) {
        char want[32], got[32];
        const auto w = std::to_chars(want, want + sizeof want, v);
        const auto g = fb::ShortestText(got, got + sizeof got, v);
        ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr)) << "bits " << std::hexfloat << v;
    };
    // Starts at the smallest subnormal and ends at the largest power of two: for float that is
    // -125 - 24 = -149 up to 127, for double -1074 up to 1023.
    for (int e = std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits;
         e < std::numeric_limits<T>::max_exponent; ++e) {
        const T p = std::ldexp(T(1), e);
        expectSame(p);
        // Below a normal power of two the neighbouring values are half as far apart as above it,
        // so both sides are tried. For the smallest subnormal this step gives 0.
        expectSame(std::nextafter(p, T(0)));
        expectSame(std::nextafter(p, std::numeric_limits<T>::infinity()));
    }
    for (int i = 0; i < count; ++i) {
        // For float the cast keeps the low 32 of the 64 random bits. Copying the bits with memcpy
        // reaches subnormals, huge values and infinities, which drawing from a numeric range would
        // hardly do.
        const Bits bits = static_cast<Bits>(random());
        T v;
        std::memcpy(&v, &bits, sizeof v);
        // The standard lets a library write more than plain nan for these, so there is no single
        // text to compare with. Infinities stay in.
        if (std::isnan(v)) continue;
        expectSame(v);
    }
}

TEST(FloatTextTest, FallbackWritesWhatTheStandardLibraryWrites) {
    // One generator is passed by reference through all three parts, so changing the count of one
    // part changes the values that the later ones see.
    std::mt19937_64 random(17);
    ExpectFallbackWritesAsStandard<float, std::uint32_t>(random, 20000);
    ExpectFallbackWritesAsStandard<double, std::uint64_t>(random, 20000);
    // Decimals as people type them, and the same scaled to whole numbers.
    for (int i = 0; i < 5000; ++i) {
        // A whole number below a million divided by 1 up to 10^8, for example 123456 / 1000 =
        // 123.456. Times 1e9 that is 123456000000, which tries the writing of large whole numbers.
        const double typed = static_cast<double>(random() % 1000000) / std::pow(10.0, static_cast<int>(random() % 9));
        for (double v : {typed, typed * 1e9}) {
            char want[32], got[32];
            auto w = std::to_chars(want, want + sizeof want, v);
            auto g = fb::ShortestText(got, got + sizeof got, v);
            ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr));
            // The cast picks the float overload, which needs fewer digits than the double just
            // compared.
            w = std::to_chars(want, want + sizeof want, static_cast<float>(v));
            g = fb::ShortestText(got, got + sizeof got, static_cast<float>(v));
            ASSERT_EQ(std::string(got, g.ptr), std::string(want, w.ptr));
        }
    }
}

TEST(FloatTextTest, TooSmallABufferIsAnError) {
    char buf[4];
    // 0.125 takes five characters and the buffer holds four.
    EXPECT_EQ(ShortestText(buf, buf + sizeof buf, 0.125).ec, std::errc::value_too_large);
    EXPECT_EQ(fb::ShortestText(buf, buf + sizeof buf, 0.125).ec, std::errc::value_too_large);
    // -0.5 takes exactly four characters: three are too few, and four are enough because no
    // terminating zero is written.
    EXPECT_EQ(fb::ShortestText(buf, buf + 3, -0.5f).ec, std::errc::value_too_large);
    const auto fits = fb::ShortestText(buf, buf + 4, -0.5f);
    EXPECT_EQ(fits.ec, std::errc());
    EXPECT_EQ(std::string(buf, fits.ptr), "-0.5");
}

// Reading: how much is taken, the error, and the value, for the fallback, the
// path in use and the standard overloads alike.
TEST(FloatTextTest, ReadsAsTheStandardLibraryReads) {
    struct Case {
        const char* text;
        std::errc ec;
        int used;    // characters taken
        double want; // the value, when ec is success
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Only the longest valid start of the text is taken: in 1e and 1e+ the exponent has no digits,
    // so just the 1 counts, and 0x10 stops after the 0. Text with no number at its start takes
    // nothing, while a number out of range is still taken whole. 0e-400 is exactly zero, so it
    // does not count as underflow.
    const Case cases[] = {
        {"0.1", std::errc(), 3, 0.1},
        {"-12.5e-1", std::errc(), 8, -1.25},
        {"3E2", std::errc(), 3, 300},
        {".5", std::errc(), 2, 0.5},
        {"5.", std::errc(), 2, 5},
        {"1e", std::errc(), 1, 1},
        {"1e+", std::errc(), 1, 1},
        {"2x", std::errc(), 1, 2},
        {"0x10", std::errc(), 1, 0},
        {"007", std::errc(), 3, 7},
        {"inf", std::errc(), 3, inf},
        {"-Infinity!", std::errc(), 9, -inf},
        {"infin", std::errc(), 3, inf},
        {"1e400", std::errc::result_out_of_range, 5, 0},
        {"-1e400", std::errc::result_out_of_range, 6, 0},
        {"1e-400", std::errc::result_out_of_range, 6, 0},
        {"0e-400", std::errc(), 6, 0},
        {"5e-324", std::errc(), 6, 5e-324},
        {"", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {"+1", std::errc::invalid_argument, 0, 0},
        {"-", std::errc::invalid_argument, 0, 0},
        {".", std::errc::invalid_argument, 0, 0},
        {"e5", std::errc::invalid_argument, 0, 0},
        {"1.7976931348623157e308", std::errc(), 22, 1.7976931348623157e308},
        {"0.30000000000000000000000000000000000000000000000000000001", std::errc(), 58, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* first = c.text;
        const char* last = c.text + std::strlen(c.text);
        // No row expects 42, so finding it afterwards shows that the output was left untouched.
        double std = 42, ours = 42, inUse = 42;
        // The local variable named std does not get in the way: before :: the language looks only
        // for namespaces, types and templates.
        const auto s = std::from_chars(first, last, std);
        const auto o = fb::ReadFloat(first, last, ours);
        const auto u = ReadFloat(first, last, inUse);
        for (const auto& r : {s, o, u}) {
            EXPECT_EQ(r.ec, c.ec);
            EXPECT_EQ(r.ptr - first, c.used);
        }
        const double want = c.ec == std::errc() ? c.want : 42; // left alone on an error
        EXPECT_EQ(std, want);
        EXPECT_EQ(ours, want);
        EXPECT_EQ(inUse, want);
    }
    // NaN is unequal even to itself, so these texts can't go in the table above. How far each is
    // read is taken from std::from_chars, and the value is checked by its kind and its sign.
    for (const char* nan : {"nan", "-NaN", "nan(abc_1)", "nan(", "nan(a b)"}) {
        SCOPED_TRACE(nan);
        const char* last = nan + std::strlen(nan);
        double std = 0, ours = 0;
        const auto s = std::from_chars(nan, last, std);
        const auto o = fb::ReadFloat(nan, last, ours);
        EXPECT_EQ(o.ptr, s.ptr);
        EXPECT_TRUE(std::isnan(ours));
        EXPECT_EQ(std::signbit(ours), std::signbit(std));
    }
}

// A float reads its text straight (not through a double, which can round twice),
// and underflows sooner than a double does.
TEST(FloatTextTest, ReadsFloatsWithTheirOwnRange) {
    struct Case {
        const char* text;
        std::errc ec;
    };
    // 1e-46 is less than half of the smallest float, about 1.4e-45, so it underflows. The long
    // number lies just above the midpoint between 1 and the next float: a double would round it to
    // that midpoint and then down to 1, while reading it straight gives the next float up.
    const Case cases[] = {{"1e-45", std::errc()},
                          {"1e-46", std::errc::result_out_of_range},
                          {"5e-324", std::errc::result_out_of_range},
                          {"3.4028235e38", std::errc()},
                          {"3.5e38", std::errc::result_out_of_range},
                          {"1.00000005960464477539062500001", std::errc()},
                          {"0.1", std::errc()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* last = c.text + std::strlen(c.text);
        float std = 42, ours = 42;
        const auto s = std::from_chars(c.text, last, std);
        const auto o = fb::ReadFloat(c.text, last, ours);
        EXPECT_EQ(s.ec, c.ec);
        EXPECT_EQ(o.ec, c.ec);
        EXPECT_EQ(o.ptr, s.ptr);
        // Covers the error rows too, where both variables must still hold 42.
        EXPECT_EQ(ours, std);
    }
    // Every float's shortest text reads back as that float on the fallback path.
    std::mt19937 random(5);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        char buf[32];
        const auto w = fb::ShortestText(buf, buf + sizeof buf, v);
        float back = 0;
        const auto r = fb::ReadFloat(buf, w.ptr, back);
        ASSERT_EQ(r.ec, std::errc()) << std::string(buf, w.ptr);
        // The reader has to take every character that was written.
        ASSERT_EQ(r.ptr, w.ptr);
        // Compares bits instead of values, because == would accept 0 for -0.
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << std::string(buf, w.ptr);
    }
}

} // namespace
} // namespace th
