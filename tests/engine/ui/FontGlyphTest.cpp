// A baked glyph's quad is exactly as large as its cell in the atlas, so a
// glyph is drawn one texel per bake pixel, never stretched or squashed, and
// its outline adds the same room on every side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace th::test {
namespace {

TEST(FontGlyph, QuadMatchesItsAtlasCell) {
    Font* f = Font::Default();
    ASSERT_TRUE(f->valid());
    for (const char cp : {'A', 'g', '.', 'W'}) {
        const Font::Glyph plain = f->GetGlyph(static_cast<std::uint32_t>(cp), 40, 0);
        for (const int outline : {0, 3}) {
            SCOPED_TRACE(std::string(1, cp) + " outline " + std::to_string(outline));
            const Font::Glyph& g = f->GetGlyph(static_cast<std::uint32_t>(cp), 40, outline);
            ASSERT_GE(g.page, 0);
            const Texture* page = f->page(g.page);
            ASSERT_NE(page, nullptr);
            EXPECT_FLOAT_EQ(g.box.z - g.box.x, (g.uv.z - g.uv.x) * static_cast<float>(page->width()));
            EXPECT_FLOAT_EQ(g.box.w - g.box.y, (g.uv.w - g.uv.y) * static_cast<float>(page->height()));
            // Grown by the outline on all four sides around the plain glyph.
            const float grow = static_cast<float>(outline);
            EXPECT_FLOAT_EQ(g.box.x, plain.box.x - grow);
            EXPECT_FLOAT_EQ(g.box.y, plain.box.y - grow);
            EXPECT_FLOAT_EQ(g.box.z, plain.box.z + grow);
            EXPECT_FLOAT_EQ(g.box.w, plain.box.w + grow);
        }
    }
    // The pen line runs through the glyphs: a 'g' hangs below it, an 'A' sits on it.
    EXPECT_LT(f->GetGlyph('g', 40, 0).box.y, f->GetGlyph('A', 40, 0).box.y - 4);
}

// A font loaded again starts its atlas afresh: the old face's pages go, and
// the new glyphs are baked into pages of their own.
TEST(FontGlyph, AReloadedFontLetsGoOfItsOldPages) {
    const char* face = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
    if (!std::filesystem::exists(face)) GTEST_SKIP() << "the game's face is not installed";
    std::ifstream in(face, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    Font f;
    ASSERT_TRUE(f.LoadFromMemory(bytes, "fonts/Face.ttf"));
    ASSERT_GE(f.GetGlyph('A', 40, 0).page, 0);
    EXPECT_EQ(f.pageCount(), 1);
    ASSERT_TRUE(f.LoadFromMemory(bytes, "fonts/Face.ttf"));
    EXPECT_EQ(f.pageCount(), 0);
    EXPECT_EQ(f.GetGlyph('A', 40, 0).page, 0);
    EXPECT_EQ(f.pageCount(), 1);
}

} // namespace
} // namespace th::test
