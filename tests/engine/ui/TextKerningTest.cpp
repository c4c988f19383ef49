// Glyphs are drawn as far apart as the line was measured: each advance plus
// the pair's kerning, so kerned pairs ("AV", "To") sit close and aligned text
// ends where its alignment says.
#include "UiFixture.h"
#include "engine/ui/Font.h"

namespace th::test {

class TextKerning : public UiFixture {};

TEST_F(TextKerning, GlyphsSitAtTheirKernedAdvances) {
    Font* f = Font::Default();
    ASSERT_TRUE(f->valid());
    const float size = 60;
    const int bake = Font::BakeSizeFor(size); // the reference screen draws at scale 1
    const float k = size / static_cast<float>(bake);
    for (const char* pair : {"AV", "To", "LT", "Ty"}) {
        const auto a = static_cast<std::uint32_t>(pair[0]), b = static_cast<std::uint32_t>(pair[1]);
        const float kern = f->Kerning(a, b, size);
        if (kern == 0) continue;
        SCOPED_TRACE(pair);
        RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200});
        auto* text = rt->object().AddComponent<Text>();
        text->fontSize = size;
        text->alignment = TextAnchor::MiddleLeft;
        text->SetText(pair);
        UiDrawList list;
        ui().BuildDrawList(list);
        ASSERT_EQ(list.vertices.size(), 8u);
        const float leftA = VertexBounds(list, 0, 4).x, leftB = VertexBounds(list, 4, 4).x;
        const float want =
            f->Advance(a, size) + kern + (f->GetGlyph(b, bake, 0).box.x - f->GetGlyph(a, bake, 0).box.x) * k;
        EXPECT_NEAR(leftB - leftA, want, 0.01f);
        scene().DestroyImmediate(&rt->object());
        return;
    }
    GTEST_SKIP() << "the face kerns none of the pairs tried";
}

} // namespace th::test
