// Font files written table by table, for the font tests: a face off the
// shelf never puts a structure exactly at the end of its table, nor a glyph
// one byte short, and these can. Every table ends where its structures do,
// and the last table ends the file.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace th::test::minifont {

struct W {
    std::vector<unsigned char> b;
    W& U8(unsigned v) {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    W& U16(unsigned v) { return U8(v >> 8).U8(v & 0xFF); }
    W& S16(int v) { return U16(static_cast<unsigned>(v) & 0xFFFF); }
    W& U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    W& Add(const W& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    W& Cut(std::size_t n) {
        b.resize(b.size() - n);
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

// 1024 units per em, so a 64-pixel bake is 1/16 pixel per unit, exactly.
constexpr unsigned kUnitsPerEm = 1024;

// A box from (x0, y0) to (x1, y1) in font units, in two-byte coordinates.
inline W Box(int x0, int y0, int x1, int y1) {
    W g;
    g.S16(1).S16(x0).S16(y0).S16(x1).S16(y1);
    g.U16(3).U16(0); // the last point, no instructions
    for (int i = 0; i < 4; ++i)
        g.U8(0x01); // on the curve, both coordinates as words
    g.S16(x0).S16(x1 - x0).S16(0).S16(x0 - x1);
    g.S16(y0).S16(0).S16(y1 - y0).S16(0);
    return g;
}
// The glyph every test draws: 128 to 640 across, 0 to 768 up (8 to 40 and 0
// to 48 pixels at a 64-pixel bake).
inline W Square() {
    return Box(128, 0, 640, 768);
}

// Format 4 segments {first, last, delta}, each segment's glyphs given by a
// list instead when `glyphs` is not empty. The closing segment is added.
struct Segment {
    unsigned first, last;
    int delta;
    std::vector<unsigned> glyphs;
};
inline W Format4(std::vector<Segment> segs, std::size_t cut = 0) {
    segs.push_back({0xFFFF, 0xFFFF, 1, {}});
    const unsigned n = static_cast<unsigned>(segs.size());
    unsigned pow = 1, log = 0;
    while (pow * 2 <= n) {
        pow *= 2;
        ++log;
    }
    std::size_t listed = 0;
    for (const Segment& s : segs)
        listed += s.glyphs.size();
    W w;
    w.U16(4).U16(static_cast<unsigned>(16 + 8 * n + 2 * listed - cut)).U16(0);
    w.U16(2 * n).U16(2 * pow).U16(log).U16(2 * n - 2 * pow);
    for (const Segment& s : segs)
        w.U16(s.last);
    w.U16(0);
    for (const Segment& s : segs)
        w.U16(s.first);
    for (const Segment& s : segs)
        w.S16(s.delta);
    // A range offset counts from where it is written.
    std::size_t at = 0;
    for (unsigned k = 0; k < n; ++k) {
        w.U16(segs[k].glyphs.empty() ? 0 : static_cast<unsigned>(2 * (n - k) + at));
        at += 2 * segs[k].glyphs.size();
    }
    for (const Segment& s : segs)
        for (unsigned g : s.glyphs)
            w.U16(g);
    return w.Cut(cut);
}
// The whole 'cmap' table: one record, of `platform` and `encoding`.
inline W Cmap(const W& sub, unsigned platform = 3, unsigned encoding = 1) {
    W w;
    w.U16(0).U16(1).U16(platform).U16(encoding).U32(12);
    return w.Add(sub);
}

// Glyph k advances 64 * (k + 1) units, so a character's advance at 1024
// pixels tells which glyph it maps to.
inline int GlyphOf(Font& f, std::uint32_t cp) {
    return static_cast<int>(std::lround(f.Advance(cp, 1024) / 64)) - 1;
}

struct MiniFont {
    // Glyph 0 (nothing to draw), then 'A' and 'V' mapped to two squares.
    std::vector<W> glyphs{W{}, Square(), Square()};
    W cmap = Cmap(Format4({{'A', 'A', 1 - 'A', {}}, {'V', 'V', 2 - 'V', {}}}));
    bool longLoca = false;
    // Tables added, or put in the place of one written here.
    std::vector<std::pair<std::string, W>> tables;

    std::vector<unsigned char> Build() const {
        const auto count = static_cast<unsigned>(glyphs.size());
        W head;
        head.U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5).U16(0).U16(kUnitsPerEm);
        for (int i = 0; i < 16; ++i)
            head.U8(0); // dates
        head.S16(0).S16(0).S16(640).S16(768).U16(0).U16(8).S16(2).S16(longLoca ? 1 : 0).S16(0);
        W hhea;
        hhea.U32(0x00010000).S16(832).S16(-192).S16(64).U16(640).S16(0).S16(0).S16(640).S16(1).S16(0).S16(0);
        hhea.U32(0).U32(0).S16(0).U16(count);
        W maxp;
        maxp.U32(0x00005000).U16(count);
        W hmtx, loca, glyf;
        for (unsigned g = 0; g < count; ++g) {
            hmtx.U16(64 * (g + 1)).S16(0);
            longLoca ? loca.U32(static_cast<std::uint32_t>(glyf.size()))
                     : loca.U16(static_cast<unsigned>(glyf.size() / 2));
            glyf.Add(glyphs[g]);
            if (!longLoca && glyf.size() % 2) glyf.U8(0);
        }
        longLoca ? loca.U32(static_cast<std::uint32_t>(glyf.size())) : loca.U16(static_cast<unsigned>(glyf.size() / 2));

        std::vector<std::pair<std::string, W>> all{{"head", head}, {"hhea", hhea}, {"maxp", maxp}, {"hmtx", hmtx},
                                                   {"loca", loca}, {"glyf", glyf}, {"cmap", cmap}};
        for (const auto& [tag, t] : tables) {
            auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == tag; });
            if (it != all.end())
                it->second = t;
            else
                all.emplace_back(tag, t);
        }
        W file;
        const auto n = static_cast<unsigned>(all.size());
        file.U32(0x00010000).U16(n).U16(0).U16(0).U16(0);
        std::size_t at = 12 + 16 * std::size_t{n};
        std::vector<std::size_t> places;
        for (const auto& [tag, t] : all) {
            at = (at + 3) & ~std::size_t{3};
            places.push_back(at);
            for (char c : tag)
                file.U8(static_cast<unsigned char>(c));
            file.U32(0).U32(static_cast<std::uint32_t>(at)).U32(static_cast<std::uint32_t>(t.size()));
            at += t.size();
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            while (file.size() < places[i])
                file.U8(0);
            file.Add(all[i].second);
        }
        return file.b; // the last table ends the file
    }
};

// The directory record of `tag` in a built font (its offset at +8, its
// length at +12).
inline std::size_t Record(const std::vector<unsigned char>& f, const char* tag) {
    for (std::size_t rec = 12; rec + 16 <= f.size(); rec += 16) {
        if (std::equal(tag, tag + 4, f.begin() + static_cast<long>(rec))) return rec;
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}
inline std::uint32_t Get32(const std::vector<unsigned char>& f, std::size_t at) {
    return std::uint32_t{f[at]} << 24 | std::uint32_t{f[at + 1]} << 16 | std::uint32_t{f[at + 2]} << 8 | f[at + 3];
}
inline void Put16(std::vector<unsigned char>& f, std::size_t at, unsigned v) {
    f[at] = static_cast<unsigned char>(v >> 8);
    f[at + 1] = static_cast<unsigned char>(v);
}
inline void Put32(std::vector<unsigned char>& f, std::size_t at, std::uint32_t v) {
    Put16(f, at, v >> 16);
    Put16(f, at + 2, v & 0xFFFF);
}
// Where `tag` starts in the file.
inline std::size_t TableAt(const std::vector<unsigned char>& f, const char* tag) {
    return Get32(f, Record(f, tag) + 8);
}

// Loads `bytes`; `reason` nullptr: it must load; else it must be refused
// with the one error naming the reason.
inline void ExpectLoad(Font& f, const std::vector<unsigned char>& bytes, const char* reason) {
    LogCapture log;
    const bool loaded = f.LoadFromMemory(bytes, "fonts/Mini.ttf");
    if (!reason) {
        EXPECT_TRUE(loaded) << (log.Entries().empty() ? "" : log.Entries().back().text);
        EXPECT_TRUE(f.valid());
        return;
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(f.valid());
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    const std::string& error = log.Entries().back().text;
    EXPECT_EQ(error.rfind("fonts/Mini.ttf: not a TrueType font: ", 0), 0u) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
}

// The alpha of a baked glyph's cell, top row first (as the glyph stands).
inline std::vector<int> CellAlpha(Font& f, const Font::Glyph& g, int& w, int& h) {
    const Texture& page = *f.page(g.page);
    page.AwaitWriters();
    const int x0 = static_cast<int>(std::lround(g.uv.x * 1024)), y0 = static_cast<int>(std::lround(g.uv.y * 1024));
    w = static_cast<int>(std::lround(g.uv.z * 1024)) - x0;
    h = static_cast<int>(std::lround(g.uv.w * 1024)) - y0;
    std::vector<int> out(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(row) * w + x] =
                page.pixels32()[static_cast<std::size_t>(y0 + h - 1 - row) * 1024 + x0 + x].a;
    return out;
}

} // namespace th::test::minifont
