// Colours: parsing and writing the html forms, and the engine's equality.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Color.h"

namespace th {
namespace {

// An empty expected value means that the text has to be rejected.
struct ParseCase {
    const char* text;
    std::optional<Color> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the text in place of the struct's
// raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ColorParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ColorParse, HtmlFormsAndNames) {
    const ParseCase& c = GetParam();
    const std::optional<Color> got = Color::ParseHtml(c.text);
    // An assert, so that both optionals hold a value whenever the comparison below dereferences
    // them.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
        EXPECT_TRUE(*got == *c.expected) << c.text << " gave " << got->ToHtml();
    }
}

// Short forms double each digit: the 8 in #F80 is 0x88 = 136, while #FF8000 has 0x80 = 128. Names
// match without regard to case but only as a whole, so "reddish" fails, as do five digits and
// letters beyond F.
INSTANTIATE_TEST_SUITE_P(Color, ColorParse,
                         ::testing::Values(ParseCase{"#FF8000", Color(1, 128 / 255.0f, 0)},
                                           ParseCase{"#ff800080", Color(1, 128 / 255.0f, 0, 128 / 255.0f)},
                                           ParseCase{"#F80", Color(1, 136 / 255.0f, 0)},
                                           ParseCase{"#F808", Color(1, 136 / 255.0f, 0, 136 / 255.0f)},
                                           ParseCase{"Red", Color(1, 0, 0)}, ParseCase{"white", Color::White()},
                                           ParseCase{"", std::nullopt}, ParseCase{"#", std::nullopt},
                                           ParseCase{"#12345", std::nullopt}, ParseCase{"#GG0000", std::nullopt},
                                           ParseCase{"reddish", std::nullopt}));

TEST(ColorText, WritesRoundTripThroughParse) {
    const Color c = Color::FromHex(0x3A7FC0, 0.5f);
    // Alpha 0.5 is 127.5 of 255 and is written rounded up, as 80.
    EXPECT_EQ(c.ToHtml(), "#3A7FC080");
    // Parsing gives back 128 / 255 and not 0.5; that gap of about 0.002 is too large for the
    // engine's equality.
    EXPECT_TRUE(*Color::ParseHtml(c.ToHtml()) == Color::FromHex(0x3A7FC0, 128 / 255.0f));
    EXPECT_EQ(Color(2, -1, 0.5f, 1).ToHtml(), "#FF0080FF") << "channels outside 0..1 are clamped when written";
}

TEST(ColorEquality, SquaredDistanceBelowTheThreshold) {
    // A difference of 5e-6 squares to 2.5e-11 and counts as equal; the 1e-4 in alpha below squares
    // to 1e-8 and does not.
    EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1) == Color(0.5f + 5e-6f, 0.5f, 0.5f, 1));
    EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f, 1) == Color(0.5f, 0.5f, 0.5f, 1 - 1e-4f));
    EXPECT_TRUE(Lerp(Color::Black(), Color::White(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 1));
    // Holds because Clear differs from Black in alpha alone.
    EXPECT_TRUE(Color::Clear().WithAlpha(1) == Color::Black());
}

} // namespace
} // namespace th
