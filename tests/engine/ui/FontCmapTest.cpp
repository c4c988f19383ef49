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

// Sets the length the table directory gives `tag`.
void SetLength(std::vector<unsigned char>& f, const char* tag, std::uint32_t length) {
    for (unsigned i = 0; i < Get16(f, 4); ++i) {
        if (std::string(f.begin() + 12 + 16 * i, f.begin() + 16 + 16 * i) != tag) continue;
        Writer w;
        w.U32(length);
        std::copy(w.b.begin(), w.b.end(), f.begin() + 12 + 16 * i + 12);
        return;
    }
    ADD_FAILURE() << "no table " << tag;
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

// The face with 'A' mapped to glyph 1 and 'V' to glyph 2, and `table` in the
// place of its 'GPOS' (the rest of that place zeroed), named `tag`.
std::vector<unsigned char> Kerned(std::vector<unsigned char> font, const char* tag, const Writer& table) {
    const std::size_t cmap = TableAt(font, "cmap");
    const std::uint32_t at = Get32(font, cmap + 4 + 4);
    for (unsigned i = 0; i < Get16(font, cmap + 2); ++i) {
        Writer off;
        off.U32(at);
        std::copy(off.b.begin(), off.b.end(), font.begin() + static_cast<long>(cmap + 4 + 8 * i + 4));
    }
    const Writer map = Format4({{'A', 'A', 1u - 'A'}, {'V', 'V', 2u - 'V'}, {0xFFFF, 0xFFFF, 1}});
    std::copy(map.b.begin(), map.b.end(), font.begin() + static_cast<long>(cmap + at));
    std::size_t record = 0;
    while (std::string(font.begin() + 12 + 16 * record, font.begin() + 16 + 16 * record) != "GPOS")
        ++record;
    const std::size_t place = Get32(font, 12 + 16 * record + 8), room = Get32(font, 12 + 16 * record + 12);
    EXPECT_LE(table.b.size(), room);
    std::fill(font.begin() + static_cast<long>(place), font.begin() + static_cast<long>(place + room), 0);
    std::copy(table.b.begin(), table.b.end(), font.begin() + static_cast<long>(place));
    std::copy(tag, tag + 4, font.begin() + static_cast<long>(12 + 16 * record));
    SetLength(font, tag, static_cast<std::uint32_t>(table.b.size()));
    return font;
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
        {"format 12 without groups", Format12({}, 0), nullptr, false},
        {"format 12 running past the glyphs", Format12({{'A', 'Z', glyphs - 3}}, 1), "group names glyph"},
        {"format 12 backwards", Format12({{'Z', 'A', g}}, 1), "backwards group"},
        {"format 12 with more groups than it holds", Format12({{'A', 'C', g}}, 5000),
         "the format 12 character map runs past"},
    };
    for (const Case& c : cases) {
        // A well-formed map passes too when it ends exactly where its table does.
        for (const bool tight : {false, true}) {
            if (tight && c.reason) continue;
            SCOPED_TRACE(std::string(c.what) + (tight ? ", ending its table" : ""));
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
            if (tight) SetLength(font, "cmap", static_cast<std::uint32_t>(at + c.map.b.size()));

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
}

// A table cut to the fields the parser reads is enough: a short 'maxp' (its
// glyph count is all that is read) loads and draws.
TEST(FontCmap, ATableCutToWhatIsReadStillLoads) {
    if (!std::filesystem::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    std::ifstream in(kFace, std::ios::binary);
    std::vector<unsigned char> font{std::istreambuf_iterator<char>(in), {}};
    SetLength(font, "maxp", 6);
    Font f;
    LogCapture log;
    EXPECT_TRUE(f.LoadFromMemory(font, "fonts/Short.ttf")) << (log.Entries().empty() ? "" : log.Entries().back().text);
    EXPECT_NE(f.GetGlyph('A', 40, 0).page, -1);
    SetLength(font, "maxp", 5);
    EXPECT_FALSE(f.LoadFromMemory(font, "fonts/Short.ttf"));
    EXPECT_TRUE(log.Contains("the table 'maxp' is cut short"));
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
    {
        // Two pair sets, the glyphs of the second range (glyph 3) having none of their own.
        Writer w;
        w.U16(1).U16(22).U16(4).U16(0).U16(2).U16(14).U16(20);
        w.U16(1).U16(2).U16(0xFF9C);                               // at 14: (1, 2)
        w.U16(0);                                                  // at 20: nothing
        w.U16(2).U16(2).U16(1).U16(1).U16(0).U16(3).U16(3).U16(1); // at 22: glyphs 1 and 3
        cases.push_back({"glyph list, coverage by two ranges", w, nullptr});
    }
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
        Writer gpos;
        gpos.U32(0x00010000).U16(0).U16(0).U16(10); // no scripts or features; the lookups at 10
        gpos.U16(1).U16(4);                         // one lookup, at 14
        gpos.U16(2).U16(0).U16(1).U16(8);           // pair adjustment: one subtable, at 22
        gpos.b.insert(gpos.b.end(), c.sub.b.begin(), c.sub.b.end());
        const std::vector<unsigned char> font = Kerned(intact, "GPOS", gpos);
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

// The older kerning table, read when a font has no pair adjustments: pairs
// of the first, horizontal subtable.
TEST(FontCmap, AnOldKerningTableKernsWellFormedAndIsRefusedDamaged) {
    if (!std::filesystem::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    std::ifstream in(kFace, std::ios::binary);
    const std::vector<unsigned char> intact{std::istreambuf_iterator<char>(in), {}};
    // Version 0 and `tables` subtables; the first: its coverage and `pairs`
    // pairs claimed, one written: (1, 2) by -100 units.
    auto kern = [](unsigned tables, unsigned coverage, unsigned pairs) {
        Writer w;
        w.U16(0).U16(tables);
        w.U16(0).U16(20).U16(coverage).U16(pairs).U16(6).U16(0).U16(0);
        w.U16(1).U16(2).U16(0xFF9C);
        return w;
    };
    struct Case {
        const char* what;
        Writer table;
        bool kerns;
        const char* reason = nullptr; // nullptr: the font loads
    };
    Writer cut;
    cut.U16(0).U16(1).U16(0).U16(20).U16(1); // the subtable cut in its header
    Writer empty;
    empty.U16(0).U16(0);
    const Case cases[] = {
        {"horizontal pairs", kern(1, 1, 1), true},
        {"no subtables", empty, false},
        {"vertical pairs, not read", kern(1, 0x0100, 5), false},
        {"more pairs than it holds", kern(1, 1, 2), false, "the table 'kern' lists more pairs than it holds"},
        {"a subtable cut short", cut, false, "the table 'kern' is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Font f;
        LogCapture log;
        const bool loaded = f.LoadFromMemory(Kerned(intact, "kern", c.table), "fonts/Kerned.ttf");
        if (!c.reason) {
            ASSERT_TRUE(loaded) << (log.Entries().empty() ? "" : log.Entries().back().text);
            if (c.kerns) {
                EXPECT_LT(f.Kerning('A', 'V', 100), 0.0f);
            } else {
                EXPECT_EQ(f.Kerning('A', 'V', 100), 0.0f);
            }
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
