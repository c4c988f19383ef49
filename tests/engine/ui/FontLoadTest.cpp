// A font's life past its tables: the atlas its glyphs share, the sizes they
// are baked at, a reload over a refused file, and files found or not found.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "MiniFont.h"
#include "engine/data/Assets.h"

namespace th::test {
namespace {

using namespace minifont;
namespace fs = std::filesystem;

// Glyphs share the atlas without overlapping, a texel apart, and a page
// that is full makes room on a new one.
TEST(FontAtlas, GlyphsFillPagesWithoutOverlapping) {
    MiniFont mini;
    Font f;
    ExpectLoad(f, mini.Build(), nullptr);
    std::vector<Font::Glyph> baked;
    for (int outline = 0; outline <= 32; ++outline)
        baked.push_back(f.GetGlyph('A', Font::kMaxBakeSize, outline));
    for (int size : {12, 40, 64, 100})
        baked.push_back(f.GetGlyph('V', size, 1));
    ASSERT_GE(f.pageCount(), 2) << "the large glyphs fill more than a page";
    for (std::size_t i = 0; i < baked.size(); ++i) {
        SCOPED_TRACE("glyph " + std::to_string(i));
        const Font::Glyph& g = baked[i];
        ASSERT_GE(g.page, 0);
        ASSERT_LT(g.page, f.pageCount());
        const glm::vec4 a = g.uv * 1024.0f;
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.z, 1024);
        EXPECT_LE(a.w, 1024);
        for (std::size_t j = 0; j < i; ++j) {
            if (baked[j].page != g.page) continue;
            const glm::vec4 b = baked[j].uv * 1024.0f;
            const bool apart = a.x >= b.z + 1 || b.x >= a.z + 1 || a.y >= b.w + 1 || b.y >= a.w + 1;
            EXPECT_TRUE(apart) << "overlaps glyph " << j;
        }
        // Each cell holds its own glyph: full in the middle, empty at the corners.
        int w = 0, h = 0;
        const std::vector<int> alpha = CellAlpha(f, g, w, h);
        EXPECT_EQ(alpha[static_cast<std::size_t>(h / 2) * w + w / 2], 255);
        EXPECT_EQ(alpha.front() + alpha[static_cast<std::size_t>(w) - 1] + alpha.back(), 0);
    }
    // The glyphs on the second page came after the first was full.
    EXPECT_EQ(baked.front().page, 0);
    EXPECT_EQ(baked.back().page, f.pageCount() - 1);
    EXPECT_EQ(f.page(-1), nullptr);
    EXPECT_EQ(f.page(f.pageCount()), nullptr);
    // Between the cells the pages are clear, and white throughout, so a
    // glyph takes the colour of its text.
    for (int p = 0; p < f.pageCount(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        std::vector<bool> used(1024 * 1024, false);
        for (const Font::Glyph& g : baked) {
            if (g.page != p) continue;
            const glm::ivec4 c(glm::round(g.uv * 1024.0f));
            for (int y = c.y; y < c.w; ++y)
                for (int x = c.x; x < c.z; ++x)
                    used[static_cast<std::size_t>(y) * 1024 + x] = true;
        }
        int coloured = 0, inked = 0;
        const std::vector<Color32>& texels = f.page(p)->pixels32();
        for (std::size_t i = 0; i < texels.size(); ++i) {
            coloured += texels[i].r != 255 || texels[i].g != 255 || texels[i].b != 255;
            inked += !used[i] && texels[i].a != 0;
        }
        EXPECT_EQ(coloured, 0);
        EXPECT_EQ(inked, 0);
    }
}

// The renderer uploads a page again when it changes: a glyph baked into it
// marks it, a glyph asked for again does not.
TEST(FontAtlas, ANewGlyphMarksItsPageForUpload) {
    Font f;
    ExpectLoad(f, MiniFont{}.Build(), nullptr);
    ASSERT_EQ(f.GetGlyph('A', 64, 0).page, 0);
    const Texture& page = *f.page(0);
    const std::uint64_t first = page.revision();
    ASSERT_EQ(f.GetGlyph('V', 64, 0).page, 0);
    const std::uint64_t second = page.revision();
    EXPECT_GT(second, first);
    f.GetGlyph('A', 64, 0);
    f.GetGlyph('B', 64, 0); // nothing to draw
    EXPECT_EQ(page.revision(), second);
}

// Once FinishBaking returns, every glyph asked for is in its page.
TEST(FontAtlas, FinishBakingLeavesEveryGlyphInItsPage) {
    Font f;
    ExpectLoad(f, MiniFont{}.Build(), nullptr);
    std::vector<Font::Glyph> baked;
    for (int outline = 20; outline <= 32; ++outline)
        baked.push_back(f.GetGlyph('A', Font::kMaxBakeSize, outline));
    f.FinishBaking();
    for (const Font::Glyph& g : baked) {
        const glm::ivec4 c(glm::round(g.uv * 1024.0f));
        const std::size_t middle = static_cast<std::size_t>((c.y + c.w) / 2) * 1024 + (c.x + c.z) / 2;
        EXPECT_EQ(f.page(g.page)->pixels32()[middle].a, 255);
    }
}

// A glyph as wide or as tall as a page (with its texel of room) is baked;
// one pixel more is refused with a warning and draws nothing.
TEST(FontAtlas, AGlyphAsLargeAsAPageFitsAndNoLarger) {
    // At the largest bake, 7/32 pixel a unit: 4667 units are 1021 pixels,
    // with the room around them 1023, and 4668 are one more.
    struct Case {
        const char* what;
        W glyph;
        bool fits;
    };
    const Case cases[] = {
        {"as wide as a page", Box(0, 0, 4667, 768), true},
        {"a pixel wider", Box(0, 0, 4668, 768), false},
        {"as tall as a page", Box(0, 0, 512, 4667), true},
        {"a pixel taller", Box(0, 0, 512, 4668), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MiniFont mini;
        mini.glyphs[1] = c.glyph;
        Font f;
        f.SetName("Mini");
        ExpectLoad(f, mini.Build(), nullptr);
        LogCapture log;
        const Font::Glyph& g = f.GetGlyph('A', Font::kMaxBakeSize, 0);
        if (c.fits) {
            ASSERT_EQ(g.page, 0);
            EXPECT_EQ(std::max(g.uv.z - g.uv.x, g.uv.w - g.uv.y), 1023.0f / 1024);
            EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        } else {
            EXPECT_EQ(g.page, -1);
            EXPECT_EQ(f.pageCount(), 0);
            EXPECT_TRUE(log.Contains("Font Mini: glyph too large for the atlas", LogLevel::Warning));
        }
        // The square beside it bakes as ever.
        EXPECT_NE(f.GetGlyph('V', 64, 0).page, -1);
    }
}

// Glyphs are baked at a ladder of sizes an eighth apart, never smaller than
// drawn (up to the largest), so a growing text reuses a few.
TEST(FontAtlas, BakeSizesClimbAnEighthAtATime) {
    EXPECT_EQ(Font::BakeSizeFor(0), 12);
    EXPECT_EQ(Font::BakeSizeFor(12), 12);
    EXPECT_EQ(Font::BakeSizeFor(12.5f), 14);
    EXPECT_EQ(Font::BakeSizeFor(14), 16);
    EXPECT_EQ(Font::BakeSizeFor(224), 224);
    EXPECT_EQ(Font::BakeSizeFor(5000), 224);
    std::set<int> sizes;
    int last = 0;
    for (float px = 12; px <= 224; px += 0.25f) {
        const int bake = Font::BakeSizeFor(px);
        EXPECT_GE(static_cast<float>(bake), px);
        EXPECT_LE(static_cast<float>(bake), std::ceil(px * 1.125f) + 1) << px;
        EXPECT_GE(bake, last);
        last = bake;
        sizes.insert(bake);
    }
    EXPECT_LE(sizes.size(), 26u);
}

// A font loaded again over a file that is refused keeps nothing of the face
// before: it answers as an invalid font, then takes a good file again.
TEST(FontLoad, ARefusedFileLeavesNothingOfTheFaceBefore) {
    const std::vector<unsigned char> good = MiniFont{}.Build();
    MiniFont broken;
    broken.longLoca = true; // short places would pad the glyph out again
    broken.glyphs[1].Cut(1);
    Font f;
    ExpectLoad(f, good, nullptr);
    ASSERT_EQ(f.GetGlyph('A', 64, 0).page, 0);
    ExpectLoad(f, broken.Build(), "its points run past the glyph");
    EXPECT_FLOAT_EQ(f.Advance('A', 20), 10);
    EXPECT_FLOAT_EQ(f.Ascent(20), 16);
    EXPECT_EQ(f.pageCount(), 0);
    EXPECT_EQ(f.GetGlyph('A', 64, 0).page, -1);
    ExpectLoad(f, good, nullptr);
    EXPECT_FLOAT_EQ(f.Advance('A', 64), 8);
    EXPECT_EQ(f.GetGlyph('A', 64, 0).page, 0);
}

// A file the parser itself turns down after the check (a table placed over
// the file's own header) is refused too, not taken as loaded.
TEST(FontLoad, AFileTheParserTurnsDownIsRefused) {
    std::vector<unsigned char> bytes = MiniFont{}.Build();
    Put32(bytes, Record(bytes, "hmtx") + 8, 0);
    Font f;
    LogCapture log;
    EXPECT_FALSE(f.LoadFromMemory(bytes, "fonts/Mini.ttf"));
    EXPECT_TRUE(log.Contains("fonts/Mini.ttf: not a TrueType font", LogLevel::Error));
    EXPECT_FALSE(f.valid());
    EXPECT_FLOAT_EQ(f.LineHeight(20), 24);
    EXPECT_EQ(f.GetGlyph('A', 64, 0).page, -1);
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("th_fontfiles_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "fonts");
        Assets::SetRoot(root_.string());
    }
    void TearDown() override {
        Assets::SetRoot(TH_ASSETS_DIR);
        fs::remove_all(root_);
    }
    void Write(const fs::path& path, const std::vector<unsigned char>& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path root_;
};

// A font file is looked up under the assets first, then among the system's
// fonts.
TEST_F(FontFiles, TheAssetsComeBeforeTheSystemFonts) {
    const char* system = "dejavu/DejaVuSans.ttf";
    if (!fs::exists(fs::path("/usr/share/fonts/truetype") / system)) GTEST_SKIP() << "no system face to find";
    Font fromSystem;
    fromSystem.file = system;
    EXPECT_TRUE(fromSystem.valid());
    EXPECT_NE(fromSystem.Ascent(64), 52.0f);

    Write(root_ / system, MiniFont{}.Build());
    Font fromAssets;
    fromAssets.file = system;
    EXPECT_TRUE(fromAssets.valid());
    EXPECT_FLOAT_EQ(fromAssets.Ascent(64), 52);
}

// A file that is there but cannot be read whole is reported, and the font
// stays invalid.
TEST_F(FontFiles, AFileThatCannotBeReadIsReported) {
    const fs::path face = root_ / "fonts" / "Mini.ttf";
    Write(face, MiniFont{}.Build());
    {
        // The sanitizer's first type check of a kind of object reads memory
        // through a pipe, which needs a descriptor: a font (and the file
        // stream it reads with) are met once before the limit.
        Write(root_ / "fonts" / "Warm.ttf", MiniFont{}.Build());
        Font warm;
        warm.file = "fonts/Warm.ttf";
        ASSERT_TRUE(warm.valid());
        Font f;
        f.file = "fonts/Mini.ttf";
        LogCapture log;
        // Every descriptor taken: the file is found but cannot be opened.
        const int lowest = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit none = before;
        none.rlim_cur = static_cast<rlim_t>(lowest);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool valid = f.valid();
        ::setrlimit(RLIMIT_NOFILE, &before);
        EXPECT_FALSE(valid);
        EXPECT_TRUE(log.Contains(face.string() + ": cannot read the font file", LogLevel::Error));
        EXPECT_FLOAT_EQ(f.Ascent(20), 16);
    }
    // A file that says it is longer than what it gives (a kernel's file):
    // refused, not parsed short.
    const fs::path shorter = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code ec;
    if (!fs::is_regular_file(shorter, ec) || fs::file_size(shorter, ec) <= 100) return;
    fs::create_symlink(shorter, root_ / "fonts" / "Kernel.ttf");
    Font f;
    f.file = "fonts/Kernel.ttf";
    LogCapture log;
    EXPECT_FALSE(f.valid());
    EXPECT_TRUE(
        log.Contains((root_ / "fonts" / "Kernel.ttf").string() + ": cannot read the font file", LogLevel::Error));
}

} // namespace
} // namespace th::test
