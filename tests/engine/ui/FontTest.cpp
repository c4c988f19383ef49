// Fonts: outlines grown by the distance transform match the plain dilation
// they replace, and font files are checked (path and tables) before the
// parser sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/ui/Font.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

// The damage cases below are fitted to this face: they rely on its short glyph offsets and on what
// its glyphs 36 and 40 hold. Swapping in another file means checking those numbers again. Tests
// that cannot do without it skip where it is not installed.
const char* const kFace = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";

// Reads until the stream ends. A file that cannot be opened gives an empty vector rather than an
// error, so callers check that the path exists first.
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The alpha of a baked glyph, rows as the atlas holds them.
std::vector<int> GlyphAlpha(Font& font, const Font::Glyph& g, int& w, int& h) {
    // The glyph must have a page: one from an invalid font carries page -1, which is no index to
    // look up.
    const Texture& page = *font.page(g.page);
    // Glyphs are baked on worker threads, so the pixels may still be in the making when GetGlyph
    // returns. Reading before this wait could compare a half-written glyph.
    page.AwaitWriters();
    // The uv rectangle is stored as fractions of a 1024-texel page, with x, y the first corner and
    // z, w the far one. Rounding, not truncating, recovers the whole texel: a stored 0.0986328
    // times 1024 may come out as 100.99999 and must still give 101.
    const int x0 = static_cast<int>(std::lround(g.uv.x * 1024)), y0 = static_cast<int>(std::lround(g.uv.y * 1024));
    w = static_cast<int>(std::lround(g.uv.z * 1024)) - x0;
    h = static_cast<int>(std::lround(g.uv.w * 1024)) - y0;
    std::vector<int> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(y) * w + x] = page.pixels32()[(y0 + y) * 1024 + x0 + x].a;
    return out;
}

// The outline as it was drawn before: every pixel the strongest coverage
// within the radius, faded over the last half pixel, by searching the disk.
std::vector<int> ReferenceOutline(const std::vector<int>& cov, int w, int h, int r) {
    std::vector<int> out(cov.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float best = 0;
            // The square reaches one pixel past the radius so that diagonal neighbours on the soft
            // rim are not missed. Its corners cost time but add nothing, as their weight below is
            // zero.
            for (int dy = -r - 1; dy <= r + 1; ++dy) {
                for (int dx = -r - 1; dx <= r + 1; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    // Pixels beyond the bitmap count as empty, so the caller must pad the glyph by
                    // the radius or the outline is cut off at the border.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // Full weight up to r - 0.5, falling to zero at r + 0.5. With r = 3, a pixel 3
                    // away weighs 0.5, so a coverage of 255 there gives 127.5, rounded to 128; one
                    // at (3, 1) is 3.16 away and weighs about 0.34.
                    const float k = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
                    best = std::max(best, cov[static_cast<std::size_t>(sy) * w + sx] * k);
                }
            }
            out[static_cast<std::size_t>(y) * w + x] = static_cast<int>(std::lround(best));
        }
    }
    return out;
}

// Each glyph is baked twice, plain and outlined. The plain one is grown by the slow disk search
// and the result compared pixel by pixel with what the font produced. The sizes, radii and letters
// mix straight stems, curves and holes with radii both thin and wide for the glyph.
TEST(FontOutline, MatchesTheDilationItReplaces) {
    if (!fs::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    Font font;
    ASSERT_TRUE(font.LoadFromMemory(ReadFile(kFace), kFace));
    for (const int bake : {32, 120}) {
        for (const int outline : {1, 3, 12}) {
            for (const std::uint32_t cp : {U'T', U'g', U'o', U'@', U'm'}) {
                SCOPED_TRACE("bake " + std::to_string(bake) + ", outline " + std::to_string(outline) + ", U+" +
                             std::to_string(cp));
                int pw = 0, ph = 0, ow = 0, oh = 0;
                const std::vector<int> plain = GlyphAlpha(font, font.GetGlyph(cp, bake, 0), pw, ph);
                const std::vector<int> grown = GlyphAlpha(font, font.GetGlyph(cp, bake, outline), ow, oh);
                // The outline must add its width on both sides: a glyph 20 wide with outline 3
                // becomes 26. These are asserts because the copy and the comparison below index by
                // these sizes and would run out of bounds if they disagreed.
                ASSERT_EQ(ow, pw + 2 * outline);
                ASSERT_EQ(oh, ph + 2 * outline);
                // Centres the plain glyph in a bitmap as large as the outlined one, so that equal
                // indexes mean equal pixels. With outline 3 and a width of 26, plain pixel (0, 0)
                // lands at 3 * 26 + 3 = 81.
                std::vector<int> padded(grown.size(), 0);
                for (int y = 0; y < ph; ++y)
                    for (int x = 0; x < pw; ++x)
                        padded[static_cast<std::size_t>(y + outline) * ow + x + outline] =
                            plain[static_cast<std::size_t>(y) * pw + x];
                const std::vector<int> expected = ReferenceOutline(padded, ow, oh, outline);
                // The same shape: never stronger than the disk search, and weaker by
                // at most one of the levels searched, on a few soft edge pixels.
                int stronger = 0, worst = 0, off = 0, inked = 0;
                for (std::size_t i = 0; i < grown.size(); ++i) {
                    stronger = std::max(stronger, grown[i] - expected[i]);
                    worst = std::max(worst, expected[i] - grown[i]);
                    // Counts pixels that differ by more than 8 levels either way. The limits on
                    // single pixels would still pass if the whole rim were a little weak; this
                    // count catches that.
                    off += std::abs(grown[i] - expected[i]) > 8;
                    inked += expected[i] > 0;
                }
                EXPECT_LE(stronger, 1);
                EXPECT_LE(worst, 33);
                // Whole-number arithmetic: 1000 inked pixels allow 30 + 2 = 32 to be off. The 2
                // leaves some room for glyphs with fewer than 34 inked pixels, where the
                // percentage rounds down to zero.
                EXPECT_LE(off, inked * 3 / 100 + 2) << "of " << inked << " inked pixels";
            }
        }
    }
}

// ------------------------------------------------------------------ damaged files

struct Sfnt {
    // The whole font file, edited in place. The accessors read and write big-endian numbers at
    // plain byte offsets without checking bounds, so look up positions before cutting the file
    // short.
    std::vector<unsigned char> bytes;
    std::uint32_t U32(std::size_t at) const {
        // The bytes are widened before shifting, since a top byte of 0x80 or more shifted by 24
        // would not fit in an int. The bytes 00 01 00 00 read as 65,536.
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
    }
    unsigned U16(std::size_t at) const { return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]); }
    void Put16(std::size_t at, unsigned v) {
        bytes[at] = static_cast<unsigned char>(v >> 8);
        bytes[at + 1] = static_cast<unsigned char>(v);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        // High half first, to match U32: 0x00FFFFFF is written as 00 FF, then FF FF.
        Put16(at, v >> 16);
        Put16(at + 2, v & 0xFFFF);
    }
    // The directory record of `tag` (its offset field is at +8, length at +12).
    std::size_t Record(const char* tag) const {
        // The table count sits at byte 4 and the 16-byte records follow a 12-byte header, so
        // record 3 starts at 60. The scan trusts the count in the file. A missing tag fails the
        // test but does not stop it, and the 0 returned is no real record.
        for (unsigned i = 0; i < U16(4); ++i) {
            if (std::memcmp(&bytes[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
        }
        ADD_FAILURE() << "no table " << tag;
        return 0;
    }
    // Table offsets count from the start of the file, so the result can be used with the accessors
    // as it is.
    std::size_t Table(const char* tag) const { return U32(Record(tag) + 8); }
    // Where glyph `g` starts in the file (the face uses short offsets).
    std::size_t Glyph(unsigned g) const { return Table("glyf") + 2 * U16(Table("loca") + 2 * g); }
    // The first class table of a class-based kerning subtable of 'GPOS'
    // whose class table has `format`.
    std::size_t KerningClassTable(unsigned format) const {
        // Offsets inside 'GPOS' are relative to the structure that holds them: the lookup list to
        // the table, a lookup to the list, a subtable to its lookup. Each step therefore adds its
        // parent's position.
        const std::size_t gpos = Table("GPOS"), list = gpos + U16(gpos + 8);
        for (unsigned i = 0; i < U16(list); ++i) {
            const std::size_t lookup = list + U16(list + 2 + 2 * i);
            // Type 2 is pair adjustment, the kind that holds kerning; other lookups have a
            // different layout and must not be read as one.
            if (U16(lookup) != 2) continue;
            for (unsigned k = 0; k < U16(lookup + 4); ++k) {
                const std::size_t sub = lookup + U16(lookup + 6 + 2 * k);
                // Accepts class-based pairs (format 2) whose first glyph carries just a horizontal
                // advance (value format 4) and whose second carries nothing, the plain form of
                // kerning. Damage elsewhere might not be reached by the check under test.
                if (U16(sub) != 2 || U16(sub + 4) != 4 || U16(sub + 6) != 0) continue;
                // A subtable has two class tables, one for the first glyph of a pair and one for
                // the second. Either will do, and the first glyph's is tried first.
                for (const std::size_t at : {sub + U16(sub + 8), sub + U16(sub + 10)})
                    if (U16(at) == format) return at;
            }
        }
        ADD_FAILURE() << "no kerning class table of format " << format;
        return 0;
    }
};

// Each case breaks one thing in a fresh copy of a good font and expects a refusal with a single
// error that names the file and the cause. The good font is loaded at the end to show that the
// damage, not the face, was the reason.
TEST(FontFile, ADamagedFileIsRefusedWithTheReasonNamingIt) {
    if (!fs::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    const Sfnt intact{ReadFile(kFace)};
    // A value of 0 here means two-byte entries in 'loca'. Glyph() and the case that misplaces
    // glyph 40 write at that width, so with long offsets they would damage the wrong bytes.
    ASSERT_EQ(intact.U16(intact.Table("head") + 50), 0u) << "short glyph offsets";
    struct Case {
        const char* what;
        // Works on a copy, so cases do not build on each other and may come in any order. `reason`
        // is a part of the expected message, not all of it.
        std::function<void(Sfnt&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"cut to its header", [](Sfnt& f) { f.bytes.resize(10); }, "too short for a font"},
        {"cut in half", [](Sfnt& f) { f.bytes.resize(f.bytes.size() / 2); }, "runs past the end of the file"},
        {"a table pointing past the end",
         [](Sfnt& f) { f.Put32(f.Record("glyf") + 12, static_cast<std::uint32_t>(f.bytes.size())); },
         "the table 'glyf' (offset"},
        {"a table directory longer than the file", [](Sfnt& f) { f.Put16(4, 0xFFFF); }, "table directory"},
        {"a required table missing", [](Sfnt& f) { std::memcpy(&f.bytes[f.Record("loca")], "xxxx", 4); },
         "the required table 'loca' is missing"},
        {"no glyph table", [](Sfnt& f) { std::memcpy(&f.bytes[f.Record("glyf")], "xxxx", 4); },
         "the required table 'glyf' is missing"},
        {"a glyph placed past its table", [](Sfnt& f) { f.Put16(f.Table("loca") + 2 * 40, 0xFFFF); },
         "lies outside the table 'glyf'"},
        {"a required table listed past the directory's count",
         [](Sfnt& f) {
             const unsigned n = f.U16(4);
             // Swapping 'loca' with the last record and then lowering the count leaves its record
             // intact just behind the directory. With 18 tables the last record is at 12 + 16 * 17
             // = 284. A search that ignored the count would still find the table, so this case
             // proves that the count is obeyed.
             const std::size_t loca = f.Record("loca"), last = 12 + 16 * (n - 1);
             std::swap_ranges(f.bytes.begin() + static_cast<long>(loca), f.bytes.begin() + static_cast<long>(loca + 16),
                              f.bytes.begin() + static_cast<long>(last));
             f.Put16(4, n - 1);
         },
         "the required table 'loca' is missing"},
        {"no units per em", [](Sfnt& f) { f.Put16(f.Table("head") + 18, 0); }, "0 units per em"},
        {"no metrics", [](Sfnt& f) { f.Put16(f.Table("hhea") + 34, 0); }, "gives no glyph metrics"},
        {"more glyphs than metrics", [](Sfnt& f) { f.Put32(f.Record("hmtx") + 12, 8); },
         "fewer metrics than the font has glyphs"},
        {"a glyph with more contours than bytes", [](Sfnt& f) { f.Put16(f.Glyph(36), 0x7FFF); },
         "contour ends run past the glyph"},
        {"a glyph whose points run past it",
         [](Sfnt& f) {
             // The glyph's header takes ten bytes, and the end of the first contour comes right
             // after. It is the index of the last point, counted from zero, so 0x7000 (28,672)
             // claims one point more than its value.
             const std::size_t g = f.Glyph(36);
             f.Put16(g + 10, 0x7000); // one contour of 28,673 points
         },
         "run past the glyph"},
        {"a composite glyph made of itself",
         [](Sfnt& f) {
             // The contour count, flags and component number are overwritten where the outline
             // data was. Following such a glyph without a check for cycles would never end.
             const std::size_t g = f.Glyph(36);
             f.Put16(g, 0xFFFF);    // numberOfContours -1: composite
             f.Put16(g + 10, 0x02); // ARGS_ARE_XY_VALUES, bytes, no more components
             f.Put16(g + 12, 36);   // ... of glyph 36
         },
         "refer back to it"},
        {"a character map past its table",
         [](Sfnt& f) {
             const std::size_t cmap = f.Table("cmap");
             // All the maps are sent astray, so the case holds whichever of them the font would
             // choose.
             for (unsigned i = 0; i < f.U16(cmap + 2); ++i)
                 f.Put32(cmap + 4 + 8 * i + 4, 0x00FFFFFF);
         },
         "starts past the end of its table"},
        {"more character maps than the table holds", [](Sfnt& f) { f.Put16(f.Table("cmap") + 2, 0xFFFF); },
         "lists more maps than it holds"},
        {"a character map naming glyphs the font lacks", [](Sfnt& f) { f.Put16(f.Table("maxp") + 4, 3); },
         "names glyph"},
        {"kerning lookups past their table", [](Sfnt& f) { f.Put16(f.Table("GPOS") + 8, 0xFFF0); },
         "the table 'GPOS' points past its end"},
        {"kerning class ranges longer than their table", [](Sfnt& f) { f.Put16(f.KerningClassTable(2) + 2, 0xFFFF); },
         "a kerning class table runs past"},
        {"not a TrueType file at all", [](Sfnt& f) { std::memcpy(f.bytes.data(), "OTTO", 4); }, "CFF outlines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sfnt damaged = intact;
        c.damage(damaged);
        Font font;
        // Made anew for each case, so the count of one error below belongs to this case alone.
        LogCapture log;
        EXPECT_FALSE(font.LoadFromMemory(damaged.bytes, "fonts/Damaged.ttf"));
        // An assert, because back() on an empty log would be undefined. It also means the error
        // has to be the last entry, with nothing logged after it.
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        const std::string& error = log.Entries().back().text;
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the message begins with the file's name.
        EXPECT_EQ(error.rfind("fonts/Damaged.ttf: not a TrueType font: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // An invalid font still answers, with stand-in metrics, so a text
        // in it keeps its lines apart and its place in the layout.
        EXPECT_FALSE(font.valid());
        EXPECT_FLOAT_EQ(font.Advance('A', 20), 10.0f);
        EXPECT_FLOAT_EQ(font.Ascent(20), 16.0f);
        EXPECT_FLOAT_EQ(font.Descent(20), -4.0f);
        EXPECT_FLOAT_EQ(font.LineHeight(20), 24.0f);
        EXPECT_EQ(font.GetGlyph('A', 40, 2).page, -1);
        // Checked after the metric and glyph calls above, any of which could have set off another
        // load and a second error.
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "asked again, it does not try again";
    }
    Font font;
    EXPECT_TRUE(font.LoadFromMemory(intact.bytes, kFace));
    EXPECT_NE(font.GetGlyph('A', 40, 2).page, -1);
}

TEST(FontFile, TheSystemFacesPassTheCheck) {
    for (const char* face : {kFace, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        if (!fs::exists(face)) continue;
        SCOPED_TRACE(face);
        Font font;
        EXPECT_TRUE(font.LoadFromMemory(ReadFile(face), face));
        // Kerning for this pair may well be negative, so a W's advance is added. The sum stays
        // positive unless the pair is pulled together by more than a whole W, which would point to
        // misread kerning data.
        EXPECT_GT(font.Kerning('A', 'V', 100) + font.Advance('W', 100), 0.0f);
    }
}

// ------------------------------------------------------------------ paths

class FontPath : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folders.
        root_ = fs::temp_directory_path() / ("th_font_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "fonts");
        Assets::SetRoot(root_.string());
    }
    void TearDown() override {
        // The assets root is shared by the whole program. Left as it was, later tests would look
        // for their files in the folder deleted on the next line.
        Assets::SetRoot(TH_ASSETS_DIR);
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(FontPath, AFontIsFoundUnderTheAssetsRootTheGameRunsWith) {
    if (!fs::exists(kFace)) GTEST_SKIP() << "the game's face is not installed";
    fs::copy_file(kFace, root_ / "fonts" / "Face.ttf");
    Font font;
    font.file = "fonts/Face.ttf";
    // Setting `file` loads nothing by itself; asking valid() does. The file must be in place and
    // the root set by then.
    EXPECT_TRUE(font.valid());
}

TEST_F(FontPath, APathOutsideTheAssetsIsRefused) {
    // Absolute paths, climbs out at the start and in the middle, and a backslash. kFace is a
    // loadable font where installed, so its refusal comes from the path and not from the contents.
    for (const char* path : {"/etc/passwd", kFace, "../fonts/Face.ttf", "fonts/../../Face.ttf", "fonts\\Face.ttf"}) {
        SCOPED_TRACE(path);
        Font font;
        font.SetName("Title");
        font.file = path;
        // Has to exist before valid() is called, as that call does the loading and writes the
        // error.
        LogCapture log;
        EXPECT_FALSE(font.valid());
        EXPECT_TRUE(log.Contains(std::string("Font Title: the font file \"") + path +
                                     "\" is not a path inside the assets folder (relative, no \"..\")",
                                 LogLevel::Error));
    }
}

TEST_F(FontPath, AMissingOrDamagedFileIsNamedInTheError) {
    Font missing;
    missing.SetName("Title");
    missing.file = "fonts/None.ttf";
    LogCapture log;
    EXPECT_FALSE(missing.valid());
    // The expected text stops after the root folder, leaving the rest of the message free.
    EXPECT_TRUE(log.Contains("Font Title: cannot open the font file \"fonts/None.ttf\" (looked in " + root_.string(),
                             LogLevel::Error));

    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the font opens the file.
    std::ofstream(root_ / "fonts" / "Bad.ttf", std::ios::binary) << "not a font, only some bytes";
    Font bad;
    // This font has no name set, and the message begins with the full path instead.
    bad.file = "fonts/Bad.ttf";
    EXPECT_FALSE(bad.valid());
    EXPECT_TRUE(log.Contains((root_ / "fonts" / "Bad.ttf").string() + ": not a TrueType font: ", LogLevel::Error));

    Font none;
    none.SetName("Blank");
    EXPECT_FALSE(none.valid());
    EXPECT_TRUE(log.Contains("Font Blank: no font file is given", LogLevel::Error));
}

// A font file too large to be one is refused before it is read, and the
// font answers with stand-in metrics from then on.
TEST_F(FontPath, AnOversizedFileIsRefusedUnread) {
    const fs::path huge = root_ / "fonts" / "Huge.ttf";
    // One byte is written just to create the file, which resize_file needs; the growth that
    // follows fills it with zeros.
    std::ofstream(huge, std::ios::binary).put('\0');
    // 67,108,865 bytes, one more than the limit, so together with the second half of the test it
    // pins down the exact boundary.
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1); // sparse: costs no disk
    Font font;
    font.file = "fonts/Huge.ttf";
    LogCapture log;
    EXPECT_FALSE(font.valid());
    EXPECT_TRUE(log.Contains(huge.string() + ": not a TrueType font: the file is larger than 64 MiB", LogLevel::Error));
    EXPECT_FLOAT_EQ(font.Ascent(20), 16.0f);
    EXPECT_FALSE(font.valid());

    // One of exactly the limit is read, and judged by what it holds.
    fs::resize_file(huge, std::uintmax_t{64} << 20);
    // A new font is needed, since the first has already settled on being invalid. The different
    // message shows that the size check let this file through and its zero bytes were what failed.
    Font atLimit;
    atLimit.file = "fonts/Huge.ttf";
    EXPECT_FALSE(atLimit.valid());
    EXPECT_TRUE(log.Contains(huge.string() + ": not a TrueType font: the file does not start like a TrueType font",
                             LogLevel::Error));
}

} // namespace
} // namespace th::test
