// Text arrives as UTF-8 (translations, player names); every well-formed
// sequence becomes its one code point, and a broken one becomes U+FFFD
// without swallowing the characters after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/Font.h"

namespace th::test {
namespace {

TEST(TextDecode, EachSequenceLengthAndEachBreakage) {
    constexpr std::uint32_t kBad = 0xFFFD;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::uint32_t> want;
    };
    const Case cases[] = {
        {"ASCII", "Ab 1", {'A', 'b', ' ', '1'}},
        {"two bytes", "\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},
        {"three bytes", "5 \xE2\x82\xAC", {'5', ' ', 0x20AC}},
        {"four bytes", "\xF0\x9F\x8C\xB2!", {0x1F332, '!'}},
        {"a stray continuation byte", "a\x80z", {'a', kBad, 'z'}},
        {"a lead byte cut by the end", "a\xE2\x82", {'a', kBad, kBad}},
        {"a lead byte followed by plain text", "\xC3x", {kBad, 'x'}},
        {"a four-byte lead cut short", "\xF0\x9F\x8Cz", {kBad, kBad, kBad, 'z'}},
        {"a byte no sequence starts with",
         "\xFF"
         "a",
         {kBad, 'a'}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> out{7, 7}; // whatever was there goes
        DecodeUtf8(c.bytes, out);
        EXPECT_EQ(out, c.want);
    }
}

} // namespace
} // namespace th::test
