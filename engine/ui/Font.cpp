/*
 * Checks a TrueType file, reads its metrics through stb_truetype and bakes glyph coverage into
 * atlas pages. Loading happens on first use. GetGlyph reserves a rectangle in a page and fills in
 * the glyph's box and uv, while a job in a shared worker pool rasterizes the glyph, grows its
 * outline and writes the alpha. Jobs hold raw pointers into the font's data and pages, so a
 * counter shared by font, jobs and pages tracks them, and FinishBaking must see it reach zero
 * before either is dropped.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"

namespace th {

void Font::Reflect(Fields<Font>& f) {
    f.Field("file", &Font::file);
}
TH_REGISTER_TYPE(Font, void)

namespace {
constexpr int kPageSize = 1024;
// 64 MiB; LoadFile refuses a larger file before it allocates memory for it.
constexpr std::size_t kMaxFontBytes = std::size_t{64} << 20;
// Tried in this order by Default; the first that exists is used.
const char* const kDefaultFaces[] = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
const char* const kSystemFonts = "/usr/share/fonts/truetype";

// ------------------------------------------------------------------ table check
//
// stb_truetype trusts every offset and count in the file. Before a font
// reaches it, every table it reads is checked to lie inside the file, and
// every structure it walks (glyph outlines, the character map, kerning) to
// lie inside its table, with the glyph indices it can produce in range.

struct Bytes {
    const unsigned char* p;
    std::size_t n;
    // Compares by subtraction, so a huge length cannot wrap around: with n = 100, at = 10 and len
    // = 0xFFFFFFFF, the length is held against 90. The first test keeps n - at from going below
    // zero.
    bool Has(std::size_t at, std::uint64_t len) const { return at <= n && len <= n - at; }
    // None of the readers checks its range; the caller must have proved it with Has or a length
    // test.
    std::uint8_t U8(std::size_t at) const { return p[at]; }
    // Font files store numbers high byte first: the bytes 1, 2 read as 258.
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(p[at] << 8 | p[at + 1]); }
    std::int16_t S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(p[at]) << 24 | static_cast<std::uint32_t>(p[at + 1]) << 16 |
               static_cast<std::uint32_t>(p[at + 2]) << 8 | p[at + 3];
    }
};

std::string N(std::uint64_t v) {
    return std::to_string(v);
}

// Runs the checks one after another and stops at the first failure, whose text stays in `why`. Run
// must set `numGlyphs` before glyphs and character maps are checked, since both compare indices
// with it.
struct FontCheck {
    Bytes f;
    std::string why;
    unsigned numGlyphs = 0;

    // Returns false so that a check can record its reason and leave in one statement.
    bool Fail(std::string text) {
        why = std::move(text);
        return false;
    }

    // The table's bytes, bounded by its length.
    bool Table(const char* tag, Bytes& out, bool required) {
        // Relies on Run having checked that the whole directory lies in the file. Records of 16
        // bytes follow a 12-byte header, so the third one starts at byte 44. When a tag occurs
        // twice, the first record counts.
        const unsigned count = f.U16(4);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t rec = 12 + 16 * static_cast<std::size_t>(i);
            if (std::memcmp(f.p + rec, tag, 4) != 0) continue;
            const std::uint32_t offset = f.U32(rec + 8), length = f.U32(rec + 12);
            if (!f.Has(offset, length)) {
                return Fail(std::string("the table '") + tag + "' (offset " + N(offset) + ", length " + N(length) +
                            ") runs past the end of the file (" + N(f.n) + " bytes)");
            }
            out = {f.p + offset, length};
            return true;
        }
        // A missing optional table passes with a null pointer, by which Run knows to skip its
        // check.
        out = {nullptr, 0};
        if (required) return Fail(std::string("the required table '") + tag + "' is missing");
        return true;
    }

    bool Glyph(const Bytes& glyf, std::size_t g1, std::size_t g2, unsigned index,
               std::vector<std::vector<std::uint16_t>>& components) {
        // Equal places mean a glyph without an outline, such as a space. The caller has already
        // checked that g1 <= g2 and that g2 lies inside the table.
        if (g1 == g2) return true;
        const std::string what = "glyph " + N(index);
        const Bytes g{glyf.p + g1, g2 - g1};
        if (g.n < 10) return Fail(what + " is shorter than its header");
        const int contours = g.S16(0);
        if (contours > 0) {
            const std::size_t nc = static_cast<std::size_t>(contours);
            if (!g.Has(10, 2 * nc + 2)) return Fail(what + ": its contour ends run past the glyph");
            int last = -1;
            for (std::size_t c = 0; c < nc; ++c) {
                const int end = g.U16(10 + 2 * c);
                // Each contour gives the index of its last point, so the ends must rise, and the
                // final one plus 1 is the number of points: ends 3 and 7 mean 8 points.
                if (end <= last) return Fail(what + ": its contour ends do not increase");
                last = end;
            }
            const std::size_t points = static_cast<std::size_t>(last) + 1;
            // The flags follow the 10-byte header, the contour ends, a 2-byte instruction length
            // and the instructions. Two contours and 5 instruction bytes put them at 10 + 4 + 2 +
            // 5 = 21.
            std::size_t pos = 10 + 2 * nc + 2 + g.U16(10 + 2 * nc);
            std::size_t coords = 0;
            std::uint8_t flags = 0, repeat = 0;
            for (std::size_t i = 0; i < points; ++i) {
                if (repeat == 0) {
                    if (!g.Has(pos, 1)) return Fail(what + ": its point flags run past the glyph");
                    flags = g.U8(pos++);
                    // Bit 8 says that a repeat count follows. A count of 3 makes this flag serve
                    // four points: this one and the next three rounds, which read no byte.
                    if (flags & 8) {
                        if (!g.Has(pos, 1)) return Fail(what + ": its point flags run past the glyph");
                        repeat = g.U8(pos++);
                    }
                } else {
                    --repeat;
                }
                // A coordinate takes one byte when its short bit is set, none when it repeats the
                // previous value, and otherwise two. Flags of 18 (16 + 2) need one byte for x and
                // two for y, so 3 in all.
                coords += (flags & 2) ? 1 : (flags & 16) ? 0 : 2;
                coords += (flags & 4) ? 1 : (flags & 32) ? 0 : 2;
            }
            // The coordinates are not read, only their total size is held against what is left of
            // the glyph.
            if (!g.Has(pos, coords)) return Fail(what + ": its points run past the glyph");
        } else if (contours < 0) {
            std::size_t pos = 10;
            for (bool more = true; more;) {
                if (!g.Has(pos, 4)) return Fail(what + ": its components run past the glyph");
                const unsigned flags = g.U16(pos), part = g.U16(pos + 2);
                pos += 4;
                if (!(flags & 2)) return Fail(what + ": a component placed by matching points is not supported");
                pos += (flags & 1) ? 4 : 2;
                // After the flags and glyph index come the offsets, as two words or two bytes, and
                // then an optional transform of 2, 4 or 8 bytes. Flags 35 (32 + 2 + 1) mean 4
                // bytes of offsets, no transform and another component after this one.
                pos += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
                if (pos > g.n) return Fail(what + ": its components run past the glyph");
                if (part >= numGlyphs)
                    return Fail(what + ": a component names glyph " + N(part) + " of " + N(numGlyphs));
                // Stored only after its range check, because Nesting uses these numbers as indices
                // without testing them.
                components[index].push_back(static_cast<std::uint16_t>(part));
                more = (flags & 32) != 0;
            }
        }
        return true;
    }

    // Composite glyphs are drawn recursively: no loops, and a bounded depth.
    bool Nesting(const std::vector<std::vector<std::uint16_t>>& components) {
        constexpr int kMaxDepth = 8;
        // -1 marks a glyph not measured yet; glyphs without components keep it. A composite of
        // plain glyphs gets depth 1, and one that uses such a composite gets 2.
        std::vector<std::int8_t> depth(components.size(), -1);
        for (std::size_t root = 0; root < components.size(); ++root) {
            if (components[root].empty() || depth[root] >= 0) continue;
            // Depth-first without recursion; a path longer than the limit is a loop or too deep.
            struct Step {
                std::uint16_t glyph;
                std::size_t next;
            };
            std::vector<Step> path{{static_cast<std::uint16_t>(root), 0}};
            while (!path.empty()) {
                Step& top = path.back();
                const auto& parts = components[top.glyph];
                if (top.next < parts.size()) {
                    const std::uint16_t part = parts[top.next++];
                    // Plain and already measured parts need no visit, so a component shared by
                    // many glyphs is walked once.
                    if (depth[part] >= 0 || components[part].empty()) continue;
                    // A loop never gets a depth, so its glyphs are pushed again and again until
                    // the path holds 8 steps: for A using B using A, the two alternate until this
                    // test ends it.
                    if (path.size() >= kMaxDepth)
                        return Fail("glyph " + N(root) + ": its components nest deeper than " + N(kMaxDepth) +
                                    " levels or refer back to it");
                    // push_back may move the vector and leave `top` dangling, so the loop starts
                    // over right after it.
                    path.push_back({part, 0});
                    continue;
                }
                int d = 0;
                for (std::uint16_t part : parts)
                    d = std::max(d, depth[part] < 0 ? 1 : depth[part] + 1);
                // The path limit alone does not catch this case: a part measured earlier at depth
                // 8 is not walked again, yet makes this glyph 9 deep.
                if (d > kMaxDepth)
                    return Fail("glyph " + N(top.glyph) + ": its components nest deeper than " + N(kMaxDepth) +
                                " levels");
                depth[top.glyph] = static_cast<std::int8_t>(d);
                path.pop_back();
            }
        }
        return true;
    }

    bool GlyphId(unsigned glyph, const char* where) {
        if (glyph < numGlyphs) return true;
        return Fail(std::string("the character map's ") + where + " names glyph " + N(glyph) + " of " + N(numGlyphs));
    }

    bool CmapSubtable(const Bytes& cmap, std::uint32_t offset) {
        if (offset >= cmap.n) return Fail("a character map starts past the end of its table");
        // The subtable is bounded by the end of the whole table, not by the length it states for
        // itself.
        const Bytes t{cmap.p + offset, cmap.n - offset};
        if (!t.Has(0, 2)) return Fail("a character map is cut short");
        const unsigned format = t.U16(0);
        const std::string cut = "the format " + N(format) + " character map runs past its table";
        switch (format) {
        case 0: {
            if (!t.Has(0, 6)) return Fail(cut);
            const unsigned bytes = t.U16(2);
            if (bytes > t.n) return Fail(cut);
            // After the 6-byte header each byte is the glyph index of one character.
            for (std::size_t c = 6; c < bytes; ++c) {
                if (!GlyphId(t.U8(c), "format 0 map")) return false;
            }
            return true;
        }
        case 6: {
            if (!t.Has(0, 10)) return Fail(cut);
            const unsigned count = t.U16(8);
            if (!t.Has(10, 2 * std::uint64_t{count})) return Fail(cut);
            for (unsigned i = 0; i < count; ++i) {
                if (!GlyphId(t.U16(10 + 2 * i), "format 6 map")) return false;
            }
            return true;
        }
        case 4: {
            if (!t.Has(0, 14)) return Fail(cut);
            // The file stores twice the segment count: 8 stands for 4 segments.
            const unsigned segX2 = t.U16(6);
            const unsigned seg = segX2 / 2;
            if (seg == 0 || segX2 % 2) return Fail("the format 4 character map has an odd or empty segment count");
            // A 14-byte header, four arrays of 2 bytes per segment and 2 bytes of padding between
            // them: 4 segments need 48 bytes.
            if (!t.Has(0, 16 + 8 * std::uint64_t{seg})) return Fail(cut);
            unsigned pow = 1, log = 0;
            while (pow * 2 <= seg) {
                pow *= 2;
                ++log;
            }
            // stb_truetype steers its binary search by these stored fields, so wrong ones could
            // lead it outside the arrays. For 6 segments the largest power of two is 4, so they
            // must be 8, 2 and 4.
            if (t.U16(8) != 2 * pow || t.U16(10) != log || t.U16(12) != segX2 - 2 * pow)
                return Fail("the format 4 character map's search fields do not match its segment count");
            long previousEnd = -1;
            for (unsigned k = 0; k < seg; ++k) {
                const unsigned end = t.U16(14 + 2 * k);
                const unsigned start = t.U16(16 + 2 * seg + 2 * k);
                const int delta = t.S16(16 + 4 * seg + 2 * k);
                const std::size_t rangeAt = 16 + 6 * std::size_t{seg} + 2 * k;
                const unsigned range = t.U16(rangeAt);
                // The binary search goes by segment end, so the ends must strictly increase.
                if (static_cast<long>(end) <= previousEnd)
                    return Fail("the format 4 character map's segments are not in order");
                previousEnd = end;
                if (start > end) continue;
                if (range == 0) {
                    for (unsigned c = start; c <= end; ++c) {
                        // The sum wraps at 16 bits: character 65 with delta -36 gives glyph 29,
                        // and 0xFFFF with delta 1 gives 0, which stands for the missing glyph.
                        const unsigned g = static_cast<unsigned>(static_cast<int>(c) + delta) & 0xFFFF;
                        if (g != 0 && !GlyphId(g, "format 4 map")) return false;
                    }
                    continue;
                }
                // The range offset counts from its own place in the file. For a segment starting
                // at 65 with offset 8, character 67 is read at rangeAt + 8 + 4.
                if (!t.Has(rangeAt + range, 2 * (std::uint64_t{end} - start + 1))) return Fail(cut);
                for (unsigned c = start; c <= end; ++c) {
                    if (!GlyphId(t.U16(rangeAt + range + 2 * (c - start)), "format 4 map")) return false;
                }
            }
            return true;
        }
        case 12:
        case 13: {
            if (!t.Has(0, 16)) return Fail(cut);
            const std::uint32_t groups = t.U32(12);
            if (!t.Has(16, 12 * std::uint64_t{groups})) return Fail(cut);
            for (std::uint32_t i = 0; i < groups; ++i) {
                const std::size_t at = 16 + 12 * std::size_t{i};
                const std::uint32_t start = t.U32(at), end = t.U32(at + 4), glyph = t.U32(at + 8);
                if (start > end) return Fail("the format " + N(format) + " character map has a backwards group");
                // In format 12 the glyph rises with the character, so the last one is the largest:
                // characters 100 to 109 from glyph 50 end at 59. Format 13 gives the whole group
                // one glyph. The sum is made in 64 bits so that it cannot wrap.
                const std::uint64_t last = format == 12 ? std::uint64_t{glyph} + (end - start) : glyph;
                if (last >= numGlyphs)
                    return GlyphId(static_cast<unsigned>(std::min<std::uint64_t>(last, 0xFFFFFFFF)), "group");
            }
            return true;
        }
        default:
            return Fail("the character map has format " + N(format) + ", which is not supported");
        }
    }

    bool Cmap(const Bytes& cmap) {
        if (cmap.n < 4) return Fail("the table 'cmap' is cut short");
        const unsigned count = cmap.U16(2);
        if (!cmap.Has(4, 8 * std::uint64_t{count})) return Fail("the table 'cmap' lists more maps than it holds");
        bool unicode = false;
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t rec = 4 + 8 * std::size_t{i};
            const unsigned platform = cmap.U16(rec), encoding = cmap.U16(rec + 2);
            // Platform 0 and platform 3 with encoding 1 or 10 are the Unicode maps. Each of them
            // is checked, so it does not matter which one the parser picks; the others are
            // skipped.
            if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
            unicode = true;
            if (!CmapSubtable(cmap, cmap.U32(rec + 4))) return false;
        }
        return unicode || Fail("the font has no Unicode character map");
    }

    // The largest index a coverage table can give, -1 for none.
    bool Coverage(const Bytes& t, std::size_t at, long& maxIndex) {
        maxIndex = -1;
        if (!t.Has(at, 4)) return Fail("a kerning coverage table runs past the table 'GPOS'");
        const unsigned format = t.U16(at), count = t.U16(at + 2);
        if (format == 1) {
            if (!t.Has(at + 4, 2 * std::uint64_t{count})) return Fail("a kerning coverage table runs past 'GPOS'");
            // Format 1 lists its glyphs one by one, so the indices run from 0 to count - 1.
            maxIndex = static_cast<long>(count) - 1;
        } else if (format == 2) {
            if (!t.Has(at + 4, 6 * std::uint64_t{count})) return Fail("a kerning coverage table runs past 'GPOS'");
            for (unsigned i = 0; i < count; ++i) {
                const std::size_t r = at + 4 + 6 * std::size_t{i};
                const unsigned start = t.U16(r), end = t.U16(r + 2), first = t.U16(r + 4);
                // A range numbers its glyphs upwards from `first`: glyphs 10 to 14 with first = 3
                // reach index 7. An unknown format leaves -1, and the caller then skips the
                // subtable.
                if (end >= start) maxIndex = std::max(maxIndex, static_cast<long>(first + end - start));
            }
        }
        return true;
    }

    bool ClassDef(const Bytes& t, std::size_t at) {
        if (!t.Has(at, 2)) return Fail("a kerning class table runs past the table 'GPOS'");
        const unsigned format = t.U16(at);
        // Format 1 holds one 2-byte class per glyph after 6 bytes; format 2 below holds 6-byte
        // ranges after 4.
        if (format == 1 && !(t.Has(at, 6) && t.Has(at + 6, 2 * std::uint64_t{t.U16(at + 4)})))
            return Fail("a kerning class table runs past the table 'GPOS'");
        if (format == 2 && !(t.Has(at, 4) && t.Has(at + 4, 6 * std::uint64_t{t.U16(at + 2)})))
            return Fail("a kerning class table runs past the table 'GPOS'");
        return true;
    }

    // What the parser reads of 'GPOS': pair adjustments of the advance.
    bool Gpos(const Bytes& t) {
        const std::string cut = "the table 'GPOS' points past its end";
        if (t.n < 4) return Fail("the table 'GPOS' is cut short");
        if (t.U16(0) != 1 || t.U16(2) != 0) return true; // another version: not read
        if (t.n < 10) return Fail(cut);
        const std::size_t list = t.U16(8);
        if (!t.Has(list, 2)) return Fail(cut);
        const unsigned lookups = t.U16(list);
        if (!t.Has(list + 2, 2 * std::uint64_t{lookups})) return Fail(cut);
        for (unsigned i = 0; i < lookups; ++i) {
            // Offsets are relative to the structure that holds them: the list to the table, a
            // lookup to the list, a subtable to its lookup.
            const std::size_t lookup = list + t.U16(list + 2 + 2 * i);
            if (!t.Has(lookup, 6)) return Fail(cut);
            const unsigned subtables = t.U16(lookup + 4);
            if (!t.Has(lookup + 6, 2 * std::uint64_t{subtables})) return Fail(cut);
            // Type 2 is pair adjustment, the one kind of lookup used for kerning here.
            if (t.U16(lookup) != 2) continue;
            for (unsigned k = 0; k < subtables; ++k) {
                const std::size_t sub = lookup + t.U16(lookup + 6 + 2 * k);
                if (!t.Has(sub, 8)) return Fail(cut);
                long maxIndex = -1;
                if (!Coverage(t, sub + t.U16(sub + 2), maxIndex)) return false;
                if (maxIndex < 0) continue;
                const unsigned format = t.U16(sub);
                // These value formats mean that the first glyph has an advance change and the
                // second has nothing, so a value is a single 2-byte number. The record sizes below
                // depend on that.
                const bool advanceOnly = t.U16(sub + 4) == 4 && t.U16(sub + 6) == 0;
                if (!advanceOnly) continue;
                if (format == 1) {
                    if (!t.Has(sub, 10)) return Fail(cut);
                    const unsigned sets = t.U16(sub + 8);
                    // The array is entered by coverage index, so it must reach the largest index
                    // even when `sets` is smaller.
                    if (!t.Has(sub + 10, 2 * (static_cast<std::uint64_t>(maxIndex) + 1))) return Fail(cut);
                    for (long ci = 0; ci <= maxIndex; ++ci) {
                        const std::size_t set = sub + t.U16(sub + 10 + 2 * static_cast<std::size_t>(ci));
                        if (!t.Has(set, 2)) return Fail(cut);
                        // Each pair record is 4 bytes: the second glyph and the advance change.
                        if (ci < static_cast<long>(sets) && !t.Has(set + 2, 4 * std::uint64_t{t.U16(set)}))
                            return Fail(cut);
                    }
                } else if (format == 2) {
                    if (!t.Has(sub, 16)) return Fail(cut);
                    if (!ClassDef(t, sub + t.U16(sub + 8)) || !ClassDef(t, sub + t.U16(sub + 10))) return false;
                    // The matrix has one 2-byte cell for each pair of classes: 20 by 30 classes
                    // make 600 cells, or 1200 bytes.
                    const std::uint64_t cells = std::uint64_t{t.U16(sub + 12)} * t.U16(sub + 14);
                    if (!t.Has(sub + 16, 2 * cells)) return Fail(cut);
                }
            }
        }
        return true;
    }

    bool Kern(const Bytes& t) {
        if (t.n < 4) return Fail("the table 'kern' is cut short");
        if (t.U16(2) < 1) return true; // no subtable: not read
        if (t.n < 12) return Fail("the table 'kern' is cut short");
        if (t.U16(8) != 1) return true; // not horizontal: not read
        // Pairs start at byte 18 and take 6 bytes each: two glyph indices and a value.
        if (!t.Has(18, 6 * std::uint64_t{t.U16(10)})) return Fail("the table 'kern' lists more pairs than it holds");
        return true;
    }

    bool Run() {
        if (f.n < 12) return Fail("the file is too short for a font (" + N(f.n) + " bytes)");
        const std::uint32_t version = f.U32(0);
        if (version == 0x74746366) return Fail("font collections (.ttc) are not supported");
        if (version == 0x4F54544F) return Fail("fonts with CFF outlines are not supported");
        if (version != 0x00010000 && version != 0x74727565) return Fail("the file does not start like a TrueType font");
        const unsigned tables = f.U16(4);
        // Must come before the first call of Table, which reads the directory records without
        // testing them.
        if (!f.Has(12, 16 * std::uint64_t{tables}))
            return Fail("the table directory (" + N(tables) + " tables) runs past the end of the file (" + N(f.n) +
                        " bytes)");
        Bytes head, maxp, hhea, hmtx, loca, glyf, cmap, kern, gpos;
        if (!Table("head", head, true) || !Table("maxp", maxp, true) || !Table("hhea", hhea, true) ||
            !Table("hmtx", hmtx, true) || !Table("loca", loca, true) || !Table("glyf", glyf, true) ||
            !Table("cmap", cmap, true) || !Table("kern", kern, false) || !Table("GPOS", gpos, false))
            return false;
        if (head.n < 54) return Fail("the table 'head' is cut short");
        const int locFormat = head.S16(50);
        if (locFormat != 0 && locFormat != 1) return Fail("the table 'head' gives an unknown glyph index format");
        const unsigned unitsPerEm = head.U16(18);
        if (unitsPerEm < 16 || unitsPerEm > 16384)
            return Fail("the table 'head' gives " + N(unitsPerEm) + " units per em (16 to 16384 expected)");
        if (maxp.n < 6) return Fail("the table 'maxp' is cut short");
        numGlyphs = maxp.U16(4);
        if (numGlyphs == 0) return Fail("the font has no glyphs");
        if (hhea.n < 36) return Fail("the table 'hhea' is cut short");
        const unsigned metrics = hhea.U16(34);
        if (metrics == 0) return Fail("the table 'hhea' gives no glyph metrics");
        // The first `metrics` glyphs have 4 bytes each (advance and side bearing), the rest only a
        // 2-byte side bearing: 100 glyphs with 80 metrics need 320 + 40 = 360 bytes.
        const std::uint64_t hmtxNeeded =
            4 * std::uint64_t{metrics} + 2 * std::uint64_t{numGlyphs > metrics ? numGlyphs - metrics : 0};
        if (hmtx.n < hmtxNeeded) return Fail("the table 'hmtx' holds fewer metrics than the font has glyphs");
        const std::size_t entry = locFormat ? 4 : 2;
        // One entry more than there are glyphs, because a glyph ends where the next one starts.
        if (loca.n < (std::size_t{numGlyphs} + 1) * entry)
            return Fail("the table 'loca' holds fewer places than the font has glyphs");
        // The short format stores half the offset: an entry of 150 means byte 300.
        auto place = [&](unsigned g) -> std::size_t {
            return locFormat ? loca.U32(4 * std::size_t{g}) : 2 * std::size_t{loca.U16(2 * std::size_t{g})};
        };
        std::vector<std::vector<std::uint16_t>> components(numGlyphs);
        for (unsigned g = 0; g < numGlyphs; ++g) {
            const std::size_t g1 = place(g), g2 = place(g + 1);
            if (g1 > g2 || g2 > glyf.n)
                return Fail("glyph " + N(g) + " lies outside the table 'glyf' (" + N(g1) + " to " + N(g2) + " of " +
                            N(glyf.n) + " bytes)");
            if (!Glyph(glyf, g1, g2, g, components)) return false;
        }
        // Nesting needs the components of all glyphs, so it runs after the loop. The two kerning
        // tables are optional and are checked only when present.
        return Nesting(components) && Cmap(cmap) && (kern.p == nullptr || Kern(kern)) &&
               (gpos.p == nullptr || Gpos(gpos));
    }
};

// ------------------------------------------------------------------ outlines
//
// An outline is the glyph grown by its radius with round joins: every pixel
// takes the strongest coverage within the radius, faded over the last half
// pixel. Instead of searching the disk around every pixel, the nearest pixel
// at each of three coverage levels (any, half, full) comes from Felzenszwalb
// and Huttenlocher's distance transform, linear in the pixels whatever the
// radius; a soft edge pixel close by and a solid one further away both count.

// Coverage levels searched: a pixel can come out at most 255 / kOutlineLevels
// weaker than the disk search would make it.
constexpr int kOutlineLevels = 8;

// Working buffers that GrowOutline keeps for each thread, so that repeated passes and glyphs reuse
// their memory.
struct OutlineScratch {
    std::vector<int> column; // per pixel: the row of the nearest covered pixel in its column, -1 none
    std::vector<int> nearest;
    std::vector<int> sites;
    std::vector<float> bounds;
};

// For every pixel, the index of the nearest pixel covered at least `level`
// (-1 when none is).
void NearestCovered(const std::vector<unsigned char>& cov, int w, int h, unsigned char level, OutlineScratch& s) {
    const std::size_t n = static_cast<std::size_t>(w) * h;
    s.column.assign(n, -1);
    s.nearest.assign(n, -1);
    for (int x = 0; x < w; ++x) {
        // The sweep down notes the nearest covered row at or above each pixel; the sweep up
        // replaces it when one below is strictly closer. With rows 2 and 6 covered, row 4 keeps 2
        // (a tie) and row 5 takes 6.
        int last = -1;
        for (int y = 0; y < h; ++y) {
            if (cov[static_cast<std::size_t>(y) * w + x] >= level) last = y;
            s.column[static_cast<std::size_t>(y) * w + x] = last;
        }
        int next = -1;
        for (int y = h - 1; y >= 0; --y) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (cov[i] >= level) next = y;
            const int up = s.column[i];
            if (next >= 0 && (up < 0 || next - y < y - up)) s.column[i] = next;
        }
    }
    // Per row: the lower envelope of the parabolas (x - site)^2 + dy(site)^2.
    s.sites.resize(static_cast<std::size_t>(w));
    s.bounds.resize(static_cast<std::size_t>(w) + 1);
    for (int y = 0; y < h; ++y) {
        const int* col = s.column.data() + static_cast<std::size_t>(y) * w;
        // The part of the squared distance that belongs to the site alone; the term with the
        // asking pixel cancels when two sites are compared.
        auto f = [&](int x) {
            const float d = static_cast<float>(y - col[x]);
            return d * d + static_cast<float>(x) * static_cast<float>(x);
        };
        int k = -1;
        for (int q = 0; q < w; ++q) {
            if (col[q] < 0) continue;
            float cross = -1e30f;
            while (k >= 0) {
                const int v = s.sites[static_cast<std::size_t>(k)];
                // The place from which q is nearer than v. Site 2 at height 0 and site 6 at height
                // 2 give (40 - 4) / 8 = 4.5, so pixels up to 4 belong to site 2 and those from 5
                // on to site 6.
                cross = (f(q) - f(v)) / static_cast<float>(2 * (q - v));
                if (cross > s.bounds[static_cast<std::size_t>(k)]) break;
                // If q takes over at or before the start of v's stretch, v is nearest nowhere, so
                // it is dropped and q is compared with the site before it.
                --k;
            }
            ++k;
            s.sites[static_cast<std::size_t>(k)] = q;
            s.bounds[static_cast<std::size_t>(k)] = k == 0 ? -1e30f : cross;
        }
        if (k < 0) continue;
        int j = 0;
        for (int x = 0; x < w; ++x) {
            // `x` and `j` only move forward, which keeps the row linear in its width.
            while (j < k && s.bounds[static_cast<std::size_t>(j) + 1] <= static_cast<float>(x))
                ++j;
            const int site = s.sites[static_cast<std::size_t>(j)];
            s.nearest[static_cast<std::size_t>(y) * w + x] = col[site] * w + site;
        }
    }
}

// `cov` grown by `radius` pixels (w x h, with room around the glyph for it).
void GrowOutline(std::vector<unsigned char>& cov, int w, int h, int radius) {
    // One set per thread, since several workers may grow outlines at the same time.
    static thread_local OutlineScratch s;
    static thread_local std::vector<float> best;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    best.assign(cov.begin(), cov.end());
    // With a radius of 3 this is 3.5, so coverage counts in full up to distance 2.5, by half at 3
    // and not at all from 3.5.
    const float r = static_cast<float>(radius) + 0.5f;
    for (int step = 1; step <= kOutlineLevels; ++step) {
        // The levels are 1, 63, 95, 127, 159, 191, 223 and 255: first any coverage at all, last
        // only full pixels.
        const auto level = static_cast<unsigned char>(step == 1 ? 1 : 255 * step / kOutlineLevels);
        NearestCovered(cov, w, h, level, s);
        for (std::size_t i = 0; i < n; ++i) {
            const int q = s.nearest[i];
            if (q < 0) continue;
            const float dx = static_cast<float>(static_cast<int>(i % w) - q % w);
            const float dy = static_cast<float>(static_cast<int>(i / w) - q / w);
            const float k = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // Results gather in `best` while `cov` stays as drawn; writing them back during the
            // passes would grow the outline from its own edge.
            best[i] = std::max(best[i], cov[static_cast<std::size_t>(q)] * k);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        cov[i] = static_cast<unsigned char>(std::lround(best[i]));
}

// The workers that bake glyphs, shared by every font; they live as long as
// the process, waiting when there is nothing to bake.
class BakePool {
public:
    static BakePool& Get() {
        // Never deleted, because the detached workers use its mutex and queue until the process
        // ends.
        static BakePool* pool = new BakePool();
        return *pool;
    }
    void Push(std::function<void()> job) {
        // No worker could start (a platform without threads, like the
        // browser build): the glyph bakes here and now.
        if (workers_ == 0) {
            // The job ends in Baking::Finish, which takes the counter's mutex on this same thread;
            // Add has released it before Push is called.
            job();
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        // Notified after the lock is released, so the woken worker need not wait for it.
        wake_.notify_one();
    }

private:
    BakePool() {
        const unsigned cores = std::thread::hardware_concurrency();
        // A quarter of the cores, from 1 to 4: 8 cores give 2 workers, 32 give 4. An unknown core
        // count is reported as 0 and gives 1.
        const unsigned workers = std::clamp(cores / 4, 1u, 4u);
        for (unsigned i = 0; i < workers; ++i) {
            try {
                std::thread([this] { Run(); }).detach();
                ++workers_;
            } catch (const std::system_error&) {
                // Workers that did start are kept; if there are none, Push runs the jobs itself.
                break;
            }
        }
    }
    [[noreturn]] void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                // The condition is tested again after each wake-up, since a wait may end without a
                // job or after another worker took it.
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs outside the lock, so that workers bake side by side and Push is not held up.
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    unsigned workers_ = 0;
};

} // namespace

// A font's glyphs still being baked.
struct Font::Baking {
    // Counts the jobs handed out and not finished. It is held by shared_ptr in the font, each job
    // and each page's texture callback, so it outlives whichever of them goes first.
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
    void Add() {
        const std::lock_guard lock(mutex);
        ++pending;
    }
    void Finish() {
        const std::lock_guard lock(mutex);
        if (--pending == 0) done.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return pending == 0; });
    }
};

struct Font::Impl {
    // `info` keeps a pointer into these bytes, so they must not be changed or reallocated once it
    // is initialised.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

struct Font::Page {
    Texture texture{kPageSize, kPageSize};
    // The packer keeps pointers into itself and into `nodes`, so a Page must stay at one address;
    // the font holds pages by unique_ptr.
    stbrp_context pack{};
    std::vector<stbrp_node> nodes;
    Page() {
        // One node per pixel of width, the number with which stb_rect_pack cannot run out of
        // nodes.
        nodes.resize(kPageSize);
        stbrp_init_target(&pack, kPageSize, kPageSize, nodes.data(), static_cast<int>(nodes.size()));
        // White with no alpha: baking writes alpha only, and bilinear filtering at a glyph's edge
        // blends white with white.
        for (auto& p : texture.pixels32())
            p = {255, 255, 255, 0};
        texture.filter = Texture::Filter::Bilinear;
        texture.SetName("FontAtlas");
        texture.Apply();
    }
};

Font::Font() : baking_(std::make_shared<Baking>()) {}

Font::~Font() {
    // Waits first, because running jobs still read the font data and write into the pages that are
    // destroyed next.
    FinishBaking();
}

void Font::FinishBaking() {
    baking_->Wait();
}

Font* Font::Default() {
    // Never freed: it outlives every scene and the handle table's users.
    static Font* font = [] {
        auto* f = new Font();
        f->SetName("Default");
        for (const char* face : kDefaultFaces) {
            if (std::filesystem::exists(face)) {
                f->systemFace_ = face;
                break;
            }
        }
        return f;
    }();
    return font;
}

int Font::BakeSizeFor(float pixelSize) {
    // Sizes climb from 12 in steps of 1.125 so that nearby text sizes share their glyphs: a
    // request for 20 passes 19.2, stops at 21.6 and bakes at 22. Requests up to 12 bake at 12.
    float s = 12.0f;
    while (s < pixelSize && s < kMaxBakeSize)
        s *= 1.125f;
    return std::min(kMaxBakeSize, static_cast<int>(std::ceil(s)));
}

bool Font::EnsureLoaded() {
    if (impl_) return true;
    if (tried_) return false;
    // Set before the attempt, so a font that fails to load reports it once and not on every
    // measurement.
    tried_ = true;
    if (!systemFace_.empty()) return LoadFile(systemFace_);
    if (file.empty()) {
        Log::Error("Font " + name() + ": no font file is given");
        return false;
    }
    if (!detail::IsSafeAssetPath(file)) {
        Log::Error("Font " + name() + ": the font file \"" + file +
                   "\" is not a path inside the assets folder (relative, no \"..\")");
        return false;
    }
    const std::string root = Assets::Root().empty() ? std::string(".") : Assets::Root();
    // The assets folder comes first, so a file there wins over a system font of the same name. The
    // first file found decides; if it fails to load, the other folder is not tried.
    for (const std::string& dir : {root, std::string(kSystemFonts)}) {
        const std::string path = dir + "/" + file;
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return LoadFile(path);
    }
    Log::Error("Font " + name() + ": cannot open the font file \"" + file + "\" (looked in " + root + " and " +
               kSystemFonts + ")");
    return false;
}

bool Font::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // The overload with an error code reports a missing file through `ec` where the other would
    // throw.
    const auto size = std::filesystem::file_size(path, ec);
    if (!in || ec) {
        Log::Error(path + ": cannot read the font file");
        return false;
    }
    if (size > kMaxFontBytes) {
        Log::Error(path + ": not a TrueType font: the file is larger than " + N(kMaxFontBytes >> 20) + " MiB");
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read, for instance when the file shrank after its size was taken, would leave zeros
    // at the end of the buffer.
    if (static_cast<std::size_t>(in.gcount()) != bytes.size()) {
        Log::Error(path + ": cannot read the font file");
        return false;
    }
    return LoadFromMemory(std::move(bytes), path);
}

bool Font::LoadFromMemory(std::vector<unsigned char> bytes, const std::string& what) {
    // Must come before the resets, as pending jobs point into both the old data and the old pages.
    // The old font is gone even when the new bytes are refused.
    FinishBaking();
    impl_.reset();
    pages_.clear();
    glyphs_.clear();
    // Keeps EnsureLoaded from loading `file` after bytes given here were refused.
    tried_ = true;
    // Only borrows the bytes, so it has to finish before they are moved away below.
    FontCheck check{{bytes.data(), bytes.size()}, {}, 0};
    if (!check.Run()) {
        Log::Error(what + ": not a TrueType font: " + check.why);
        return false;
    }
    auto impl = std::make_unique<Impl>();
    // Moved to their final place first, because stb_truetype remembers the address it is given.
    // Moving `impl` later moves only the pointer, so `info` keeps its address for the jobs as
    // well.
    impl->data = std::move(bytes);
    if (!stbtt_InitFont(&impl->info, impl->data.data(), 0)) {
        Log::Error(what + ": not a TrueType font");
        return false;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    impl_ = std::move(impl);
    return true;
}

bool Font::valid() {
    return EnsureLoaded();
}

float Font::Ascent(float size) {
    // Without a usable font the measurements fall back to fixed shares of the size, so text can
    // still be laid out.
    if (!EnsureLoaded()) return size * 0.8f;
    // Metrics are in font units: an ascent of 800 at 1000 units per em and size 20 gives 16.
    return impl_->ascent * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Descent(float size) {
    // Negative, like the font's own value: it lies below the baseline.
    if (!EnsureLoaded()) return -size * 0.2f;
    return impl_->descent * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::LineHeight(float size) {
    if (!EnsureLoaded()) return size * 1.2f;
    // The descent is negative, so subtracting it adds its depth: 800 + 200 + 100 units at 1000 per
    // em and size 20 give 22.
    return (impl_->ascent - impl_->descent + impl_->lineGap) * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Advance(std::uint32_t cp, float size) {
    if (!EnsureLoaded()) return size * 0.5f;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    return adv * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Kerning(std::uint32_t a, std::uint32_t b, float size) {
    // A first character of 0 means that there is no character before `b`.
    if (!EnsureLoaded() || a == 0) return 0;
    return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) *
           stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

const Texture* Font::page(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return &pages_[static_cast<std::size_t>(index)]->texture;
}

bool Font::Pack(int w, int h, int& page, int& x, int& y) {
    // One spare column and row keep neighbouring glyphs apart, so bilinear filtering does not pick
    // up the next one.
    if (w + 1 > kPageSize || h + 1 > kPageSize) return false;
    // The first try uses the newest page and the second a fresh one; older pages are not tried
    // again, even if they have room left.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (pages_.empty() || attempt == 1) {
            pages_.push_back(std::make_unique<Page>());
            // Captures the shared counter and not the font, so the callback needs no living Font.
            pages_.back()->texture.SetWriters([baking = baking_] { baking->Wait(); });
        }
        Page& p = *pages_.back();
        stbrp_rect r{};
        r.w = w + 1;
        r.h = h + 1;
        stbrp_pack_rects(&p.pack, &r, 1);
        if (r.was_packed) {
            page = static_cast<int>(pages_.size()) - 1;
            x = r.x;
            y = r.y;
            return true;
        }
    }
    return false;
}

const Font::Glyph& Font::GetGlyph(std::uint32_t cp, int bakeSize, int outline) {
    static const Glyph kNone{};
    bakeSize = std::clamp(bakeSize, 4, kMaxBakeSize);
    outline = std::clamp(outline, 0, 32);
    // Packs the three values into separate bits: outline in the low 8, size above it, character
    // from bit 24. Character 65 at size 22 with outline 2 gives 0x41001602. The clamp above keeps
    // the outline inside its bits.
    const std::uint64_t key = (static_cast<std::uint64_t>(cp) << 24) | (static_cast<std::uint64_t>(bakeSize) << 8) |
                              static_cast<std::uint64_t>(outline);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph& g = glyphs_[key];
    if (!EnsureLoaded()) return kNone;
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(bakeSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return g; // blank
    // Leaves room for the outline and one empty pixel around it. With outline 2 the pad is 3, and
    // a 10 x 12 glyph takes 16 x 18.
    const int pad = outline + 1;
    const int gw = x1 - x0, gh = y1 - y0;
    const int w = gw + 2 * pad, h = gh + 2 * pad;
    if (w + 1 > kPageSize || h + 1 > kPageSize) {
        Log::Warning("Font " + name() + ": glyph too large for the atlas");
        return g;
    }
    int page = 0, px = 0, py = 0;
    if (!Pack(w, h, page, px, py)) {
        Log::Warning("Font " + name() + ": glyph too large for the atlas");
        return g;
    }
    Texture& tex = pages_[static_cast<std::size_t>(page)]->texture;
    tex.Apply();
    // Counted before the job is pushed; a job finishing first would take the counter below zero
    // and a waiter could miss it.
    baking_->Add();
    // The job gets raw pointers, which stay good because the data and pages are dropped only after
    // FinishBaking. No lock is needed for the pixels, as each job writes only its own packed
    // rectangle.
    BakePool::Get().Push([info = &impl_->info, baking = baking_, pixels = tex.pixels32().data(), cp, scale, pad, gw, gh,
                          w, h, outline, px, py] {
        static thread_local std::vector<unsigned char> cov;
        cov.assign(static_cast<std::size_t>(w) * h, 0);
        // Drawn `pad` rows down and `pad` columns in, with w as the row stride, so the border
        // starts out empty.
        stbtt_MakeCodepointBitmap(info, cov.data() + pad * w + pad, gw, gh, w, scale, scale, static_cast<int>(cp));
        if (outline > 0) GrowOutline(cov, w, h, outline);
        for (int row = 0; row < h; ++row) {
            // With h = 18 and py = 40, the top row of the glyph goes to texture row 57 and the
            // bottom one to 40.
            const int ty = py + (h - 1 - row); // texture rows run bottom-up
            for (int col = 0; col < w; ++col)
                pixels[static_cast<std::size_t>(ty) * kPageSize + px + col].a =
                    cov[static_cast<std::size_t>(row) * w + col];
        }
        // Has to be the last step: once the count reaches zero, the font may free the data and
        // pages used above.
        baking->Finish();
    });
    g.page = page;
    // stb_truetype measures y downwards from the baseline and the box upwards, so top and bottom
    // swap and change sign. x 1 to 11 and y -12 to 0 with a pad of 3 give (-2, -3, 14, 15), which
    // is 16 x 18 again.
    g.box = {static_cast<float>(x0 - pad), static_cast<float>(-y1 - pad), static_cast<float>(x1 + pad),
             static_cast<float>(-y0 + pad)};
    const float inv = 1.0f / kPageSize;
    // Covers the padded glyph without the spare column and row added by Pack.
    g.uv = {px * inv, py * inv, (px + w) * inv, (py + h) * inv};
    return g;
}

void DecodeUtf8(const std::string& text, std::vector<std::uint32_t>& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::uint32_t cp = 0xFFFD;
        int extra = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            // A stray continuation byte or an impossible first byte becomes one replacement
            // character.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // Also stops at the end of the text, so a sequence cut short is not read past it.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each further byte adds 6 bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the first byte is skipped, so a good character after a broken sequence
            // survives: E2 82 41 gives two replacement characters and then 0x41.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

} // namespace th
