// Font files written table by table. A face off the shelf never puts a
// structure exactly at the end of its table, nor a glyph one byte short, so
// these small fonts do: every structure the loader checks ends where its
// table ends (and the font loads, measures and draws what the file says) or
// runs one step past it (and the font is refused, naming what is wrong).
#include <array>
#include <functional>
#include <tuple>

#include "MiniFont.h"

namespace th::test {
namespace {

using namespace minifont;

TEST(FontTables, AWrittenFontMeasuresAndDrawsWhatItSays) {
    for (const bool longLoca : {false, true}) {
        SCOPED_TRACE(longLoca ? "long glyph places" : "short glyph places");
        MiniFont mini;
        mini.longLoca = longLoca;
        // 'A' inked in the lower half of its box only, so its cell shows which way is up.
        mini.glyphs[1] = Box(128, 0, 640, 384);
        mini.glyphs[1].b[9] = 0; // the box's top: 768 (0x300)
        mini.glyphs[1].b[8] = 3;
        Font f;
        ExpectLoad(f, mini.Build(), nullptr);
        // 832 up, 192 down and 64 between lines, of 1024 units.
        EXPECT_FLOAT_EQ(f.Ascent(64), 52);
        EXPECT_FLOAT_EQ(f.Descent(64), -12);
        EXPECT_FLOAT_EQ(f.LineHeight(64), 68);
        EXPECT_FLOAT_EQ(f.Advance('A', 64), 8);
        EXPECT_FLOAT_EQ(f.Advance('V', 32), 6);
        EXPECT_EQ(GlyphOf(f, 'B'), 0);
        EXPECT_EQ(f.Kerning('A', 'V', 64), 0.0f);

        // Its box at 64 pixels: 8 to 40 across, 0 to 48 up, with a pixel of
        // room all round; every pixel of the lower half full, the rest empty.
        const Font::Glyph& g = f.GetGlyph('A', 64, 0);
        ASSERT_GE(g.page, 0);
        EXPECT_EQ(g.box, glm::vec4(7, -1, 41, 49));
        EXPECT_EQ(g.uv.z - g.uv.x, 34.0f / 1024);
        EXPECT_EQ(g.uv.w - g.uv.y, 50.0f / 1024);
        int w = 0, h = 0;
        const std::vector<int> alpha = CellAlpha(f, g, w, h);
        ASSERT_EQ(w, 34);
        ASSERT_EQ(h, 50);
        int wrong = 0;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= 1 && x <= 32 && row >= 25 && row <= 48; // the top row first
                wrong += alpha[static_cast<std::size_t>(row) * w + x] != (inside ? 255 : 0);
            }
        EXPECT_EQ(wrong, 0);
        // Asked again, the same glyph; at another size or outline, another.
        EXPECT_EQ(&f.GetGlyph('A', 64, 0), &g);
        EXPECT_EQ(f.GetGlyph('A', 32, 0).box, glm::vec4(3, -1, 21, 25));
        EXPECT_EQ(f.GetGlyph('A', 64, 2).box, glm::vec4(5, -3, 43, 51));
        EXPECT_EQ(f.GetGlyph('B', 64, 0).page, -1) << "glyph 0 draws nothing";
        // Sizes and outlines beyond what is baked are baked at the limits.
        EXPECT_EQ(f.GetGlyph('A', 4000, 0).box, f.GetGlyph('A', Font::kMaxBakeSize, 0).box);
        EXPECT_EQ(f.GetGlyph('A', 64, 500).box, f.GetGlyph('A', 64, 32).box);
        EXPECT_EQ(f.GetGlyph('A', 1, 0).box, f.GetGlyph('A', 4, 0).box);
    }
}

// Every structure of a glyph outline, ending where the glyph ends (it loads
// and draws), and one byte short (refused).
TEST(FontTables, EachGlyphLayoutLoadsWholeAndIsRefusedCut) {
    W bytes; // the square in one-byte coordinates, each with its sign or "same"
    bytes.S16(1).S16(128).S16(0).S16(320).S16(192).U16(3).U16(0);
    bytes.U8(0x33).U8(0x33).U8(0x35).U8(0x23);
    bytes.U8(128).U8(192).U8(192); // x: +128, +192, same, -192
    bytes.U8(192);                 // y: same, same, +192, same
    W repeated = Square();         // the square's four flags as one repeated
    repeated.b.erase(repeated.b.begin() + 14, repeated.b.begin() + 18);
    repeated.b.insert(repeated.b.begin() + 14, {0x09, 3});
    W instructed = Square(); // with three bytes of instructions
    instructed.b[13] = 3;
    instructed.b.insert(instructed.b.begin() + 14, {0xB0, 0x01, 0x2F});
    W twoContours;
    twoContours.S16(2).S16(128).S16(0).S16(640).S16(768).U16(3).U16(7).U16(0);
    for (int i = 0; i < 8; ++i)
        twoContours.U8(0x01);
    twoContours.S16(128).S16(512).S16(0).S16(-512).S16(128).S16(256).S16(0).S16(-256);
    twoContours.S16(0).S16(0).S16(768).S16(0).S16(-640).S16(0).S16(512).S16(0);
    W header; // no contours: a header and nothing else
    header.S16(0).S16(0).S16(0).S16(0).S16(0);
    W onePoint; // a contour of one point, then the square
    onePoint.S16(2).S16(128).S16(0).S16(640).S16(768).U16(0).U16(4).U16(0);
    for (int i = 0; i < 5; ++i)
        onePoint.U8(0x01);
    onePoint.S16(128).S16(0).S16(512).S16(0).S16(-512);
    onePoint.S16(0).S16(0).S16(0).S16(768).S16(0);
    W mixed; // two points by a repeated flag, then a flag each
    mixed.S16(1).S16(128).S16(0).S16(320).S16(192).U16(3).U16(0);
    mixed.U8(0x09).U8(1).U8(0x35).U8(0x01);
    mixed.S16(128).S16(192).S16(-192);  // x: words, the third the same
    mixed.S16(0).S16(0).U8(192).S16(0); // y: the third a byte
    W sameEnds = twoContours;
    sameEnds.b[13] = 3; // both contours end at point 3

    struct Case {
        const char* what;
        W glyph;
        const char* cutReason;
        bool draws = true;
    };
    const Case cases[] = {
        {"two-byte coordinates", Square(), "its points run past the glyph"},
        {"one-byte coordinates", bytes, "its points run past the glyph"},
        {"repeated flags", repeated, "its points run past the glyph"},
        {"instructions", instructed, "its points run past the glyph"},
        {"two contours", twoContours, "its points run past the glyph"},
        {"a contour of one point", onePoint, "its points run past the glyph"},
        {"a repeated flag, then single ones", mixed, "its points run past the glyph"},
        {"a bare header", header, "shorter than its header", false},
    };
    for (const Case& c : cases) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cut ? ", cut by a byte" : ""));
            MiniFont mini;
            mini.longLoca = true;
            mini.glyphs[1] = c.glyph;
            if (cut) mini.glyphs[1].Cut(1);
            Font f;
            ExpectLoad(f, mini.Build(), cut ? c.cutReason : nullptr);
            if (!cut && c.draws) {
                EXPECT_NE(f.GetGlyph('A', 64, 0).page, -1);
                EXPECT_EQ(f.GetGlyph('A', 64, 0).box.x, 7);
            }
        }
    }
    // A flag's repeat count cut off, and contour ends that do not increase.
    W cutRepeat = repeated;
    cutRepeat.b.resize(15);
    for (const auto& [what, glyph, reason] :
         {std::tuple{"a repeat count cut off", cutRepeat, "its point flags run past the glyph"},
          std::tuple{"contours ending on one point", sameEnds, "its contour ends do not increase"}}) {
        SCOPED_TRACE(what);
        MiniFont mini;
        mini.longLoca = true;
        mini.glyphs[1] = glyph;
        Font f;
        ExpectLoad(f, mini.Build(), reason);
    }
}

// A composite glyph: the square of glyph 1 placed 64 units (4 pixels) to the
// right, by each way of writing a component.
TEST(FontTables, EachComponentLayoutLoadsWholeAndIsRefusedCut) {
    auto composite = [](std::vector<W> parts) {
        W g;
        g.S16(-1).S16(192).S16(0).S16(704).S16(768);
        for (const W& p : parts)
            g.Add(p);
        return g;
    };
    auto part = [](unsigned flags, unsigned glyph) {
        W p;
        p.U16(flags | 0x02).U16(glyph); // placed by offsets
        (flags & 1) ? p.S16(64).S16(0) : p.U8(64).U8(0);
        if (flags & 0x08) p.U16(0x4000);                           // a scale of 1
        if (flags & 0x40) p.U16(0x4000).U16(0x4000);               // x and y scales
        if (flags & 0x80) p.U16(0x4000).U16(0).U16(0).U16(0x4000); // a 2 by 2 of 1 and 0
        return p;
    };
    struct Case {
        const char* what;
        W glyph;
    };
    const Case cases[] = {
        {"byte offsets", composite({part(0, 1)})},    {"word offsets", composite({part(1, 1)})},
        {"a scale", composite({part(0x08, 1)})},      {"two scales", composite({part(0x41, 1)})},
        {"a two by two", composite({part(0x80, 1)})}, {"two components", composite({part(0x20, 3), part(0, 1)})},
    };
    for (const Case& c : cases) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cut ? ", cut by a byte" : ""));
            MiniFont mini;
            mini.longLoca = true;
            mini.glyphs[2] = c.glyph;
            mini.glyphs.push_back(W{}); // glyph 3: empty
            if (cut) mini.glyphs[2].Cut(1);
            Font f;
            ExpectLoad(f, mini.Build(), cut ? "its components run past the glyph" : nullptr);
            if (!cut) {
                const Font::Glyph& v = f.GetGlyph('V', 64, 0);
                EXPECT_NE(v.page, -1);
                EXPECT_EQ(v.box, f.GetGlyph('A', 64, 0).box + glm::vec4(4, 0, 4, 0));
            }
        }
    }
    struct Bad {
        const char* what;
        W glyph;
        const char* reason; // nullptr: loads
    };
    W byPoints;
    byPoints.S16(-1).S16(0).S16(0).S16(0).S16(0).U16(0).U16(1).U8(0).U8(0);
    const Bad bad[] = {
        {"a component of the last glyph", composite({part(0, 3)}), nullptr},
        {"a component past the last glyph", composite({part(0, 4)}), "a component names glyph 4 of 4"},
        {"a component placed by matching points", byPoints, "placed by matching points is not supported"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.what);
        MiniFont mini;
        mini.glyphs[2] = c.glyph;
        mini.glyphs.push_back(Square());
        Font f;
        ExpectLoad(f, mini.Build(), c.reason);
    }
}

// Composites drawn recursively: eight levels deep load, whichever way the
// glyphs are numbered; a ninth, or a loop, is refused.
TEST(FontTables, ComponentsNestEightLevelsAndNoLoops) {
    auto on = [](unsigned glyph) {
        W g;
        g.S16(-1).S16(128).S16(0).S16(640).S16(768).U16(0x02).U16(glyph).U8(0).U8(0);
        return g;
    };
    // `levels` composites over the square of glyph 1; 'V' maps to the top one.
    auto chain = [&](unsigned levels, bool upward) {
        MiniFont mini;
        mini.glyphs.resize(2 + levels);
        for (unsigned i = 0; i < levels; ++i) {
            // Upward: glyph 2 holds the square, 3 holds 2, ...; downward: the last holds the square.
            const unsigned at = upward ? 2 + i : 1 + levels - i;
            const unsigned below = i == 0 ? 1 : upward ? at - 1 : at + 1;
            mini.glyphs[at] = on(below);
        }
        const unsigned top = upward ? 1 + levels : 2;
        mini.cmap = Cmap(Format4({{'A', 'A', 1 - 'A', {}}, {'V', 'V', static_cast<int>(top) - 'V', {}}}));
        return mini;
    };
    for (const bool upward : {true, false}) {
        SCOPED_TRACE(upward ? "numbered upward" : "numbered downward");
        Font f;
        ExpectLoad(f, chain(8, upward).Build(), nullptr);
        EXPECT_EQ(f.GetGlyph('V', 64, 0).box, f.GetGlyph('A', 64, 0).box);
        Font deeper;
        ExpectLoad(deeper, chain(9, upward).Build(), "its components nest deeper than 8 levels");
    }
    MiniFont loop;
    loop.glyphs = {W{}, Square(), on(3), on(2)};
    Font f;
    ExpectLoad(f, loop.Build(), "refer back to it");
    // One glyph used by two others, and those by a fourth: no loop.
    MiniFont shared;
    W both;
    both.S16(-1).S16(128).S16(0).S16(640).S16(768).U16(0x22).U16(2).U8(0).U8(0).U16(0x02).U16(3).U8(0).U8(0);
    shared.glyphs = {W{}, Square(), on(1), on(1), both};
    ExpectLoad(f, shared.Build(), nullptr);
}

// Character maps written whole: each format mapping up to the font's last
// glyph loads, and maps what it says; one glyph further is refused.
TEST(FontTables, EachCharacterMapReachesTheLastGlyphAndNoFurther) {
    auto format0 = [](unsigned length, unsigned glyphForA, std::size_t written) {
        W w;
        w.U16(0).U16(length).U16(0);
        for (unsigned c = 0; c + 6 < written; ++c)
            w.U8(c == 'A' ? glyphForA : 0);
        return w;
    };
    // Format 12 or 13 groups {first, last, glyph}.
    auto groups = [](unsigned format, std::vector<std::array<std::uint32_t, 3>> gs) {
        W w;
        w.U16(format).U16(0).U32(static_cast<std::uint32_t>(16 + 12 * gs.size())).U32(0);
        w.U32(static_cast<std::uint32_t>(gs.size()));
        for (const auto& g : gs)
            w.U32(g[0]).U32(g[1]).U32(g[2]);
        return w;
    };
    // A segment from 'Z' back to 'Y' maps nothing, whatever its list offset says.
    W backwards = Format4({{'A', 'A', 5 - 'A', {}}, {'Z', 'Y', 0, {}}});
    backwards.b[16 + 6 * 3 + 2] = 0xFF;
    W format6None; // format 6 of no characters
    format6None.U16(6).U16(10).U16(0).U16('A').U16(0);
    struct Case {
        const char* what;
        W map;
        const char* reason;   // nullptr: loads
        std::uint32_t cp = 0; // ... and maps cp
        int glyph = 0;        // to this glyph
    };
    const Case cases[] = {
        {"format 0", format0(262, 5, 262), nullptr, 'A', 5},
        {"format 0 ending at 'A'", format0(72, 5, 72), nullptr, 'A', 5},
        {"format 0 past the glyphs", format0(262, 6, 262), "the character map's format 0 map names glyph 6 of 6"},
        {"format 0 longer than it holds", format0(262, 5, 261), "the format 0 character map runs past its table"},
        {"format 0 of no characters", format0(6, 5, 6), nullptr, 'A', 0},
        {"format 6 of no characters", format6None, nullptr, 'A', 0},
        {"format 4 by delta", Format4({{'A', 'E', 1 - 'A', {}}}), nullptr, 'E', 5},
        {"format 4, one character", Format4({{'A', 'A', 5 - 'A', {}}}), nullptr, 'A', 5},
        {"format 4, a range ending past the glyphs", Format4({{'A', 'F', 1 - 'A', {}}}),
         "the character map's format 4 map names glyph 6 of 6"},
        {"format 4, one character past the glyphs", Format4({{'A', 'A', 6 - 'A', {}}}), "format 4 map names glyph 6"},
        {"format 4 by list", Format4({{'A', 'C', 0, {1, 2, 5}}}), nullptr, 'C', 5},
        {"format 4 by list, one character", Format4({{'X', 'X', 0, {4}}}), nullptr, 'X', 4},
        {"format 4 by list, the last past the glyphs", Format4({{'A', 'C', 0, {1, 2, 6}}}),
         "format 4 map names glyph 6"},
        {"format 4 by list, cut short", Format4({{'A', 'C', 0, {1, 2, 5}}}, 1),
         "the format 4 character map runs past its table"},
        {"format 4, a backwards segment skipped", backwards, nullptr, 'A', 5},
        {"format 4, two segments ending together", Format4({{'A', 'A', 1 - 'A', {}}, {'A', 'A', 2 - 'A', {}}}),
         "the format 4 character map's segments are not in order"},
        {"format 12", groups(12, {{'A', 'E', 1}}), nullptr, 'E', 5},
        {"format 12 past the glyphs", groups(12, {{'A', 'F', 1}}), "the character map's group names glyph 6 of 6"},
        {"format 13: a range on one glyph", groups(13, {{0x1F300, 0x1F332, 5}}), nullptr, 0x1F332, 5},
        {"format 13 past the glyphs", groups(13, {{'A', 'B', 6}}), "group names glyph 6 of 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MiniFont mini;
        mini.glyphs = {W{}, Square(), Square(), Square(), Square(), Square()};
        mini.cmap = Cmap(c.map);
        Font f;
        ExpectLoad(f, mini.Build(), c.reason);
        if (!c.reason) {
            EXPECT_EQ(GlyphOf(f, c.cp), c.glyph);
            EXPECT_EQ(GlyphOf(f, 'W'), 0);
            EXPECT_EQ(f.GetGlyph(c.cp, 40, 0).page != -1, c.glyph != 0);
        }
    }
}

// Only the Unicode maps are read, and only they are checked.
TEST(FontTables, OnlyUnicodeMapsAreRead) {
    const W good = Format4({{'A', 'A', 1 - 'A', {}}});
    struct Case {
        unsigned platform, encoding;
        bool unicode;
    };
    for (const Case c : {Case{0, 3, true}, Case{0, 4, true}, Case{3, 1, true}, Case{3, 10, true}, Case{3, 0, false},
                         Case{1, 0, false}, Case{2, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.platform) + "/" + std::to_string(c.encoding));
        MiniFont mini;
        mini.cmap = Cmap(good, c.platform, c.encoding);
        Font f;
        ExpectLoad(f, mini.Build(), c.unicode ? nullptr : "the font has no Unicode character map");
        if (c.unicode) {
            EXPECT_EQ(GlyphOf(f, 'A'), 1);
        }
    }
    // A map of another platform first, pointing anywhere: left alone.
    MiniFont mini;
    W cmap;
    cmap.U16(0).U16(2).U16(1).U16(0).U32(0xFFFFFF).U16(3).U16(1).U32(20);
    mini.cmap = cmap.Add(good);
    Font f;
    ExpectLoad(f, mini.Build(), nullptr);
    EXPECT_EQ(GlyphOf(f, 'A'), 1);
    // A second Unicode map is checked as the first is.
    W twice;
    twice.U16(0).U16(2).U16(3).U16(1).U32(20).U16(0).U16(3).U32(0xFFFFFF);
    mini.cmap = twice.Add(good);
    ExpectLoad(f, mini.Build(), "a character map starts past the end of its table");
    // Records that end the table, their map laid over its start (read as a
    // format 0 map of one byte, which maps nothing): the font loads.
    W over;
    over.U16(0).U16(1).U16(3).U16(1).U32(0);
    mini.cmap = over;
    ExpectLoad(f, mini.Build(), nullptr);
    EXPECT_EQ(GlyphOf(f, 'A'), 0);
    // A map that would start where its table ends.
    W atEnd;
    atEnd.U16(0).U16(1).U16(3).U16(1).U32(static_cast<std::uint32_t>(12 + good.size()));
    mini.cmap = atEnd.Add(good);
    ExpectLoad(f, mini.Build(), "a character map starts past the end of its table");
}

// Pair adjustments the parser does not read (another kind of lookup, values
// other than the advance alone, a coverage of another format) are not checked:
// the font loads and kerns by the pairs it does read.
TEST(FontTables, KerningTheParserDoesNotReadIsNotChecked) {
    // Glyph 1 ('A') then glyph 2 ('V') by -64 units, and glyph 0 (any
    // character the font lacks) then glyph 2 by -32.
    W pairs;
    pairs.U16(1).U16(26).U16(4).U16(0).U16(2).U16(14).U16(20);
    pairs.U16(1).U16(2).S16(-32);      // at 14: after glyph 0
    pairs.U16(1).U16(2).S16(-64);      // at 20: after glyph 1
    pairs.U16(1).U16(2).U16(0).U16(1); // at 26: glyphs 0 and 1
    W values = pairs;                  // kerning by placement as well as advance
    values.b[5] = 5;
    values.b[11] = 0xFF; // its first pair set far past the table
    W coverage = pairs;  // a coverage of format 3
    coverage.b[26 + 1] = 3;
    coverage.b[10] = 0xFF;
    coverage.b[11] = 0xFF;
    W beyond; // a subtable of another kind, its fields past the table
    beyond.U16(1).U16(0xFFF0).U16(0xFFFF);
    struct Case {
        const char* what;
        unsigned type;
        W sub;
    };
    const Case cases[] = {
        {"a single adjustment", 1, beyond},
        {"values besides the advance", 2, values},
        {"a coverage of another format", 2, coverage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W gpos;
        gpos.U32(0x00010000).U16(0).U16(0).U16(10); // no scripts or features; the lookups at 10
        gpos.U16(2).U16(6).U16(14);                 // two lookups, at 16 and 24
        gpos.U16(2).U16(0).U16(1).U16(16);          // the pairs read, at 32
        gpos.U16(c.type).U16(0).U16(1).U16(static_cast<unsigned>(8 + pairs.size())); // the case's, after them
        gpos.Add(pairs).Add(c.sub);
        MiniFont mini;
        mini.tables = {{"GPOS", gpos}};
        Font f;
        ExpectLoad(f, mini.Build(), nullptr);
        EXPECT_FLOAT_EQ(f.Kerning('A', 'V', 64), -4);
        EXPECT_FLOAT_EQ(f.Kerning('B', 'V', 64), -2);
        EXPECT_FLOAT_EQ(f.Kerning('V', 'A', 64), 0);
        // The first character of a line has nothing before it to kern with.
        EXPECT_FLOAT_EQ(f.Kerning(0, 'V', 64), 0);
    }
}

// Each table's header at the least length the parser reads loads; a byte
// less, or a field beyond what the parser takes, is refused naming it.
TEST(FontTables, EachTableHeaderAtItsLimits) {
    using Bytes = std::vector<unsigned char>;
    auto shorten = [](Bytes& f, const char* tag, std::uint32_t by) {
        Put32(f, Record(f, tag) + 12, Get32(f, Record(f, tag) + 12) - by);
    };
    auto unitsPerEm = [](unsigned units) { return [units](Bytes& f) { Put16(f, TableAt(f, "head") + 18, units); }; };
    W kern;
    kern.U16(0).U16(0);
    W gpos; // version 1.0, an empty lookup list at 10
    gpos.U32(0x00010000).U16(0).U16(0).U16(10).U16(0);
    W gpos2; // version 2.0: not read
    gpos2.U32(0x00020000);
    W lookups = gpos; // one lookup listed, its place not written
    lookups.b[11] = 1;
    W lastLookup; // one pair-kerning lookup of no subtables, its header the table's last six bytes
    lastLookup.U32(0x00010000).U16(0).U16(0).U16(10).U16(1).U16(4).U16(2).U16(0).U16(0);
    struct Case {
        const char* what;
        std::function<void(MiniFont&)> build;
        std::function<void(Bytes&)> damage;
        const char* reason; // nullptr: loads
    };
    const Case cases[] = {
        {"'head' a byte short", {}, [&](Bytes& f) { shorten(f, "head", 1); }, "the table 'head' is cut short"},
        {"an unknown glyph index format",
         {},
         [](Bytes& f) { Put16(f, TableAt(f, "head") + 50, 2); },
         "the table 'head' gives an unknown glyph index format"},
        {"16 units per em", {}, unitsPerEm(16), nullptr},
        {"15 units per em", {}, unitsPerEm(15), "the table 'head' gives 15 units per em (16 to 16384 expected)"},
        {"16384 units per em", {}, unitsPerEm(16384), nullptr},
        {"16385 units per em", {}, unitsPerEm(16385), "gives 16385 units per em"},
        {"no glyphs", {}, [](Bytes& f) { Put16(f, TableAt(f, "maxp") + 4, 0); }, "the font has no glyphs"},
        {"'hhea' a byte short", {}, [&](Bytes& f) { shorten(f, "hhea", 1); }, "the table 'hhea' is cut short"},
        {"'hmtx' a byte short",
         {},
         [&](Bytes& f) { shorten(f, "hmtx", 1); },
         "the table 'hmtx' holds fewer metrics than the font has glyphs"},
        {"the last glyph by its side bearing alone",
         {},
         [&](Bytes& f) {
             Put16(f, TableAt(f, "hhea") + 34, 2);
             shorten(f, "hmtx", 2);
         },
         nullptr},
        {"the last glyph's side bearing cut",
         {},
         [&](Bytes& f) {
             Put16(f, TableAt(f, "hhea") + 34, 2);
             shorten(f, "hmtx", 3);
         },
         "fewer metrics than the font has glyphs"},
        {"short 'loca' a byte short",
         {},
         [&](Bytes& f) { shorten(f, "loca", 1); },
         "the table 'loca' holds fewer places than the font has glyphs"},
        {"long 'loca' a byte short", [](MiniFont& m) { m.longLoca = true; }, [&](Bytes& f) { shorten(f, "loca", 1); },
         "the table 'loca' holds fewer places than the font has glyphs"},
        {"'glyf' a byte short of its last glyph", [](MiniFont& m) { m.longLoca = true; },
         [&](Bytes& f) { shorten(f, "glyf", 1); }, "glyph 2 lies outside the table 'glyf' (34 to 68 of 67 bytes)"},
        {"a Mac TrueType file", {}, [](Bytes& f) { Put32(f, 0, 0x74727565); }, nullptr},
        {"a font collection",
         {},
         [](Bytes& f) { Put32(f, 0, 0x74746366); },
         "font collections (.ttc) are not supported"},
        {"'cmap' of three bytes",
         {},
         [](Bytes& f) { Put32(f, Record(f, "cmap") + 12, 3); },
         "the table 'cmap' is cut short"},
        {"'kern' of no subtables",
         [&](MiniFont& m) {
             m.tables = {{"kern", kern}};
         },
         {},
         nullptr},
        {"'kern' of three bytes",
         [&](MiniFont& m) {
             m.tables = {{"kern", kern}};
         },
         [&](Bytes& f) { shorten(f, "kern", 1); }, "the table 'kern' is cut short"},
        {"'GPOS' of no lookups",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", gpos}};
         },
         {},
         nullptr},
        {"'GPOS' cut in its lookup list",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", gpos}};
         },
         [&](Bytes& f) { shorten(f, "GPOS", 1); }, "the table 'GPOS' points past its end"},
        {"'GPOS' cut in its header",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", gpos}};
         },
         [&](Bytes& f) { shorten(f, "GPOS", 3); }, "the table 'GPOS' points past its end"},
        {"'GPOS' cut in its version",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", gpos}};
         },
         [&](Bytes& f) { shorten(f, "GPOS", 9); }, "the table 'GPOS' is cut short"},
        {"'GPOS' of another version, four bytes",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", gpos2}};
         },
         {},
         nullptr},
        {"'GPOS' listing a lookup it does not hold",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", lookups}};
         },
         {},
         "the table 'GPOS' points past its end"},
        {"'GPOS' whose last lookup ends the table",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", lastLookup}};
         },
         {},
         nullptr},
        {"'GPOS' whose last lookup is cut by a byte",
         [&](MiniFont& m) {
             m.tables = {{"GPOS", lastLookup}};
         },
         [&](Bytes& f) { shorten(f, "GPOS", 1); }, "the table 'GPOS' points past its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MiniFont mini;
        if (c.build) c.build(mini);
        Bytes bytes = mini.Build();
        if (c.damage) c.damage(bytes);
        Font f;
        ExpectLoad(f, bytes, c.reason);
        if (!c.reason) {
            // Glyph 2 advances half as far again as glyph 1, or as far when it has no metric of its own.
            const bool bearingOnly = c.what == std::string("the last glyph by its side bearing alone");
            EXPECT_FLOAT_EQ(f.Advance('V', 64) / f.Advance('A', 64), bearingOnly ? 1.0f : 1.5f);
            EXPECT_NE(f.GetGlyph('A', 4, 0).page, -1);
        }
    }
}

// Pair adjustments whose coverage or classes end exactly where the table
// does kern; a byte less, or a place past the end, is refused.
TEST(FontTables, KerningStructuresAtTheTablesEnd) {
    // One lookup of one pair adjustment subtable, at 22.
    auto table = [](const W& sub) {
        W gpos;
        gpos.U32(0x00010000).U16(0).U16(0).U16(10).U16(1).U16(4).U16(2).U16(0).U16(1).U16(8);
        return gpos.Add(sub);
    };
    // A list of pairs for glyph 1, covered by a range of the one glyph (last).
    auto ranged = [](unsigned setAt) {
        W w;
        w.U16(1).U16(18).U16(4).U16(0).U16(1).U16(setAt);
        w.U16(1).U16(2).S16(-64);             // at 12: then glyph 2
        w.U16(2).U16(1).U16(1).U16(1).U16(0); // at 18: glyphs 1 to 1
        return w;
    };
    // Classes: glyph 1 of class 1 first, glyph 2 of class 1 second; the first
    // class table (a list) last.
    W classes;
    classes.U16(2).U16(24).U16(4).U16(0).U16(38).U16(30).U16(2).U16(2);
    classes.U16(0).U16(0).U16(0).S16(-64); // at 16: the cells
    classes.U16(1).U16(1).U16(1);          // at 24: coverage of glyph 1
    classes.U16(1).U16(2).U16(1).U16(1);   // at 30: second classes
    classes.U16(1).U16(1).U16(1).U16(1);   // at 38: first classes
    W classesCut = classes;
    classesCut.Cut(1);
    W classesNone = classes; // the first class list of no glyphs: glyph 1 of class 0, which kerns nothing
    classesNone.Cut(2);
    classesNone.b[43] = 0;
    struct Case {
        const char* what;
        W sub;
        const char* reason; // nullptr: loads and kerns
        float kern = -4;
    };
    const Case cases[] = {
        {"a coverage range last", ranged(12), nullptr},
        {"a coverage range, its pairs placed past the end", ranged(28), "the table 'GPOS' points past its end"},
        {"a class list last", classes, nullptr},
        {"a class list cut by a byte", classesCut, "a kerning class table runs past the table 'GPOS'"},
        {"a class list of no glyphs last", classesNone, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MiniFont mini;
        mini.tables = {{"GPOS", table(c.sub)}};
        Font f;
        ExpectLoad(f, mini.Build(), c.reason);
        if (!c.reason) {
            EXPECT_FLOAT_EQ(f.Kerning('A', 'V', 64), c.kern);
            EXPECT_FLOAT_EQ(f.Kerning('V', 'A', 64), 0);
        }
    }
}

} // namespace
} // namespace th::test
