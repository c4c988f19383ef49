// Character maps of every format the parser reads: a well-formed one passes
// the check (and maps its characters), a broken one is refused naming what is
// wrong. Each map is written over the face's own Unicode map.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Font.h"

namespace th::test {
namespace {

const char* const kFace = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";

struct Writer {
    std::vector<unsigned char> b;
    Writer& U16(unsigned v) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Writer& U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
};

unsigned Get16(const std::vector<unsigned char>& f, std::size_t at) {
    return static_cast<unsigned>(f[at] << 8 | f[at + 1]);
}
std::uint32_t Get32(const std::vector<unsigned char>& f, std::size_t at) {
    return std::uint32_t{Get16(f, at)} << 16 | Get16(f, at + 2);
}
std::size_t TableAt(const std::vector<unsigned char>& f, const char* tag) {
    for (unsigned i = 0; i < Get16(f, 4); ++i) {
        if (std::string(f.begin() + 12 + 16 * i, f.begin() + 16 + 16 * i) == tag) return Get32(f, 12 + 16 * i + 8);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// A format 0 map: one byte per character code 0-255.
Writer Format0(unsigned glyphForA) {
    Writer w;
    w.U16(0).U16(262).U16(0);
    for (unsigned c = 0; c < 256; ++c)
        w.b.push_back(static_cast<unsigned char>(c == 'A' ? glyphForA : 0));
    return w;
}
// A format 6 map: a run of codes from `first`, one glyph each.
Writer Format6(unsigned first, std::vector<unsigned> glyphs, unsigned claimed) {
    Writer w;
    w.U16(6).U16(static_cast<unsigned>(10 + 2 * glyphs.size())).U16(0).U16(first).U16(claimed);
    for (unsigned g : glyphs)
        w.U16(g);
    return w;
}
// A format 4 map of segments {start, end, delta} (the last should end at
// 0xFFFF); `searchRange` 0 writes the right one.
Writer Format4(std::vector<std::array<unsigned, 3>> segs, unsigned searchRange = 0) {
    const unsigned n = static_cast<unsigned>(segs.size());
    unsigned pow = 1, log = 0;
    while (pow * 2 <= n) {
        pow *= 2;
        ++log;
    }
    if (searchRange == 0) searchRange = 2 * pow;
    Writer w;
    w.U16(4).U16(16 + 8 * n).U16(0).U16(2 * n).U16(searchRange).U16(log).U16(2 * n - 2 * pow);
    for (const auto& s : segs)
        w.U16(s[1]);
    w.U16(0);
    for (const auto& s : segs)
        w.U16(s[0]);
    for (const auto& s : segs)
        w.U16(s[2] & 0xFFFF);
    for (unsigned i = 0; i < n; ++i)
        w.U16(0);
    return w;
}
// A format 12 map of groups {start, end, first glyph}.
Writer Format12(std::vector<std::array<std::uint32_t, 3>> groups, std::uint32_t claimed) {
    Writer w;
    w.U16(12).U16(0).U32(static_cast<std::uint32_t>(16 + 12 * groups.size())).U32(0).U32(claimed);
    for (const auto& g : groups)
        w.U32(g[0]).U32(g[1]).U32(g[2]);
    return w;
}

TEST(FontCmap, EachFormatPassesWellFormedAndIsRefusedBroken) {
    if (!std::filesystem::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    std::ifstream in(kFace, std::ios::binary);
    const std::vector<unsigned char> intact{std::istreambuf_iterator<char>(in), {}};
    const unsigned glyphs = Get16(intact, TableAt(intact, "maxp") + 4);
    ASSERT_GT(glyphs, 40u);
    const unsigned g = 36; // some glyph of the face

    struct Case {
        const char* what;
        Writer map;
        const char* reason; // nullptr: the font loads
        bool mapsA = true;
    };
    const unsigned toG = g - 'A';
    const Case cases[] = {
        {"format 0", Format0(g), nullptr},
        {"format 6", Format6('A', {g, g + 1, g + 2}, 3), nullptr},
        {"format 6 naming a glyph the font lacks", Format6('A', {g, glyphs}, 2), "format 6 map names glyph"},
        {"format 6 longer than it holds", Format6('A', {g}, 3000), "the format 6 character map runs past"},
        {"format 4", Format4({{'A', 'C', toG}, {'a', 'c', toG}, {0xFFFF, 0xFFFF, 1}}), nullptr},
        {"format 4 of the closing segment alone", Format4({{0xFFFF, 0xFFFF, 1}}), nullptr, false},
        {"format 4 without segments", Format4({}), "odd or empty segment count"},
        {"format 4 mapping past the glyphs", Format4({{'A', 'C', glyphs - 'B'}, {0xFFFF, 0xFFFF, 1}}),
         "format 4 map names glyph"},
        {"format 4 with wrong search fields", Format4({{'A', 'C', toG}, {0xFFFF, 0xFFFF, 1}}, 8),
         "search fields do not match"},
        {"format 4 out of order", Format4({{'a', 'c', toG}, {'A', 'C', toG}, {0xFFFF, 0xFFFF, 1}}),
         "segments are not in order"},
        {"format 12", Format12({{'A', 'C', g}, {0x1F332, 0x1F332, g}}, 2), nullptr},
        {"format 12 running past the glyphs", Format12({{'A', 'Z', glyphs - 3}}, 1), "group names glyph"},
        {"format 12 backwards", Format12({{'Z', 'A', g}}, 1), "backwards group"},
        {"format 12 with more groups than it holds", Format12({{'A', 'C', g}}, 5000),
         "the format 12 character map runs past"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> font = intact;
        // Every map record points at one place, which holds the map of the case.
        const std::size_t cmap = TableAt(font, "cmap");
        const std::uint32_t at = Get32(font, cmap + 4 + 4);
        for (unsigned i = 0; i < Get16(font, cmap + 2); ++i) {
            Writer off;
            off.U32(at);
            std::copy(off.b.begin(), off.b.end(), font.begin() + static_cast<long>(cmap + 4 + 8 * i + 4));
        }
        ASSERT_LE(cmap + at + c.map.b.size(), font.size());
        std::copy(c.map.b.begin(), c.map.b.end(), font.begin() + static_cast<long>(cmap + at));

        Font f;
        LogCapture log;
        const bool loaded = f.LoadFromMemory(font, "fonts/Mapped.ttf");
        if (!c.reason) {
            EXPECT_TRUE(loaded) << (log.Entries().empty() ? "" : log.Entries().back().text);
            EXPECT_GT(f.Advance('A', 100), 0.0f);
            if (c.mapsA) {
                EXPECT_NE(f.GetGlyph('A', 40, 0).page, -1) << "A is mapped";
            }
        } else {
            EXPECT_FALSE(loaded);
            ASSERT_EQ(log.Count(LogLevel::Error), 1u);
            EXPECT_NE(log.Entries().back().text.find(c.reason), std::string::npos) << log.Entries().back().text;
        }
    }
}

// A kerning table of a version the parser does not read is left alone by the
// check too: whatever it holds, the font loads.
TEST(FontCmap, AKerningTableOfAnotherVersionIsNotChecked) {
    if (!std::filesystem::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    std::ifstream in(kFace, std::ios::binary);
    std::vector<unsigned char> font{std::istreambuf_iterator<char>(in), {}};
    const std::size_t gpos = TableAt(font, "GPOS");
    font[gpos + 8] = 0xFF; // its lookups far past its end
    font[gpos + 9] = 0xF0;
    for (const unsigned version : {0x00010000u, 0x00010001u, 0x00020000u}) {
        SCOPED_TRACE(version);
        font[gpos] = static_cast<unsigned char>(version >> 24);
        font[gpos + 1] = static_cast<unsigned char>(version >> 16);
        font[gpos + 2] = static_cast<unsigned char>(version >> 8);
        font[gpos + 3] = static_cast<unsigned char>(version);
        Font f;
        LogCapture log;
        EXPECT_EQ(f.LoadFromMemory(font, "fonts/Kerned.ttf"), version != 0x00010000u);
        f.Kerning('A', 'V', 100); // the parser skips the table too (the sanitizer build would see it read)
    }
}

// Kerning by pair adjustment, as the parser reads it: a table of one lookup
// with one subtable, written over the face's own (the rest of its place
// zeroed), with a character map sending 'A' to glyph 1 and 'V' to glyph 2.
// Well-formed, the pair kerns; damaged, the font is refused naming why.
TEST(FontCmap, EachKerningLayoutKernsWellFormedAndIsRefusedDamaged) {
    if (!std::filesystem::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    std::ifstream in(kFace, std::ios::binary);
    const std::vector<unsigned char> intact{std::istreambuf_iterator<char>(in), {}};

    // Offsets inside a subtable count from its start.
    auto pairs = [](unsigned coverage, unsigned setOffset, unsigned pairCount) {
        Writer w; // a glyph list: one pair set of `pairCount` pairs
        w.U16(1).U16(coverage).U16(4).U16(0).U16(1).U16(setOffset);
        w.U16(pairCount).U16(2).U16(0xFF9C); // (1, 2): -100 units
        return w;
    };
    auto classes = [](unsigned coverage, unsigned secondClasses, unsigned classDef2) {
        Writer w; // two classes by two: glyph 1 is of class 1 first, glyph 2 of class 1 second
        w.U16(2).U16(coverage).U16(4).U16(0).U16(30).U16(classDef2).U16(2).U16(secondClasses);
        w.U16(0).U16(0).U16(0).U16(0xFF9C);
        return w;
    };
    struct Case {
        const char* what;
        Writer sub;
        const char* reason; // nullptr: the font loads and kerns the pair
    };
    std::vector<Case> cases;
    cases.push_back({"glyph list, coverage by list", pairs(18, 12, 1), nullptr});
    cases.back().sub.U16(1).U16(1).U16(1);
    cases.push_back({"glyph list, coverage by range", pairs(18, 12, 1), nullptr});
    cases.back().sub.U16(2).U16(1).U16(1).U16(1).U16(0);
    cases.push_back({"coverage past the end", pairs(400, 12, 1), "coverage table runs past"});
    cases.push_back({"coverage by list longer than it holds", pairs(18, 12, 1), "coverage table runs past"});
    cases.back().sub.U16(1).U16(40).U16(1);
    cases.push_back({"a pair set longer than it holds", pairs(18, 12, 5), "points past its end"});
    cases.back().sub.U16(1).U16(1).U16(1);
    {
        // A range of seven glyphs and room for the places of six of their pair sets.
        Writer w;
        w.U16(1).U16(12).U16(4).U16(0).U16(1).U16(0);
        w.U16(2).U16(1).U16(1).U16(7).U16(0);
        cases.push_back({"coverage wider than its pair sets", w, "points past its end"});
    }
    cases.push_back({"classes", classes(24, 2, 38), nullptr});
    cases.back().sub.U16(1).U16(1).U16(1);               // coverage at 24
    cases.back().sub.U16(1).U16(1).U16(1).U16(1);        // first classes at 30: by list
    cases.back().sub.U16(2).U16(1).U16(2).U16(2).U16(1); // second classes at 38: by range
    cases.push_back({"classes, a class table past the end", classes(24, 2, 400), "class table runs past"});
    cases.back().sub.U16(1).U16(1).U16(1);
    cases.back().sub.U16(1).U16(1).U16(1).U16(1);
    cases.push_back({"classes, more cells than it holds", classes(24, 50, 38), "points past its end"});
    cases.back().sub.U16(1).U16(1).U16(1);
    cases.back().sub.U16(1).U16(1).U16(1).U16(1);
    cases.back().sub.U16(2).U16(1).U16(2).U16(2).U16(1);
    {
        Writer w = classes(24, 2, 38);
        w.U16(1).U16(1).U16(1);
        w.U16(1).U16(1).U16(1).U16(1);
        w.U16(2).U16(9).U16(2).U16(2).U16(1); // nine ranges, one written
        cases.push_back({"classes, a range table longer than it holds", w, "class table runs past"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> font = intact;
        const std::size_t cmap = TableAt(font, "cmap");
        const std::uint32_t at = Get32(font, cmap + 4 + 4);
        for (unsigned i = 0; i < Get16(font, cmap + 2); ++i) {
            Writer off;
            off.U32(at);
            std::copy(off.b.begin(), off.b.end(), font.begin() + static_cast<long>(cmap + 4 + 8 * i + 4));
        }
        const Writer map = Format4({{'A', 'A', 1u - 'A'}, {'V', 'V', 2u - 'V'}, {0xFFFF, 0xFFFF, 1}});
        std::copy(map.b.begin(), map.b.end(), font.begin() + static_cast<long>(cmap + at));

        Writer gpos;
        gpos.U32(0x00010000).U16(0).U16(0).U16(10); // no scripts or features; the lookups at 10
        gpos.U16(1).U16(4);                         // one lookup, at 14
        gpos.U16(2).U16(0).U16(1).U16(8);           // pair adjustment: one subtable, at 22
        gpos.b.insert(gpos.b.end(), c.sub.b.begin(), c.sub.b.end());
        std::size_t record = 0;
        while (std::string(font.begin() + 12 + 16 * record, font.begin() + 16 + 16 * record) != "GPOS")
            ++record;
        const std::size_t place = Get32(font, 12 + 16 * record + 8), room = Get32(font, 12 + 16 * record + 12);
        ASSERT_LE(gpos.b.size(), room);
        std::fill(font.begin() + static_cast<long>(place), font.begin() + static_cast<long>(place + room), 0);
        std::copy(gpos.b.begin(), gpos.b.end(), font.begin() + static_cast<long>(place));
        Writer length;
        length.U32(static_cast<std::uint32_t>(gpos.b.size()));
        std::copy(length.b.begin(), length.b.end(), font.begin() + static_cast<long>(12 + 16 * record + 12));

        Font f;
        LogCapture log;
        const bool loaded = f.LoadFromMemory(font, "fonts/Kerned.ttf");
        if (!c.reason) {
            ASSERT_TRUE(loaded) << (log.Entries().empty() ? "" : log.Entries().back().text);
            EXPECT_LT(f.Kerning('A', 'V', 100), 0.0f);
            EXPECT_EQ(f.Kerning('V', 'A', 100), 0.0f);
        } else {
            EXPECT_FALSE(loaded);
            ASSERT_EQ(log.Count(LogLevel::Error), 1u);
            EXPECT_NE(log.Entries().back().text.find(c.reason), std::string::npos) << log.Entries().back().text;
        }
    }
}

} // namespace
} // namespace th::test
