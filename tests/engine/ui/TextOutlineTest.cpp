// An outlined (or shadowed) text that changes draws only its new glyphs: the
// outline of the old text does not linger around the new one.
#include "UiFixture.h"

namespace th::test {

class TextOutline : public UiFixture {
protected:
    Text* Outlined(const char* text) {
        RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200});
        auto* t = rt->object().AddComponent<Text>();
        t->fontSize = 60;
        t->outlineSize = 4;
        t->outlineColor = Color(0, 0, 0, 1);
        t->shadowColor = Color(0, 0, 0, 0.5f);
        t->SetText(text);
        return t;
    }
};

TEST_F(TextOutline, ANewTextDrawsOnlyItsOwnGlyphs) {
    Text* fresh = Outlined("ab");
    UiDrawList want;
    ui().BuildDrawList(want);
    ASSERT_FALSE(want.vertices.empty());
    scene().DestroyImmediate(&fresh->object());

    Text* changed = Outlined("one two three");
    UiDrawList first;
    ui().BuildDrawList(first);
    changed->SetText("ab");
    UiDrawList got;
    ui().BuildDrawList(got);
    EXPECT_EQ(got.vertices.size(), want.vertices.size());
    const UiRect a = VertexBounds(got), b = VertexBounds(want);
    EXPECT_FLOAT_EQ(a.width, b.width);
    EXPECT_FLOAT_EQ(a.x, b.x);
}

// The outline lies around the glyphs, centred on them: it reaches as far
// past the letters on every side (the shadow is what goes one way).
TEST_F(TextOutline, TheOutlineIsCentredOnTheGlyphs) {
    Text* t = Outlined("Hi");
    t->shadowColor = Color(0, 0, 0, 0);
    UiDrawList outlined;
    ui().BuildDrawList(outlined);
    t->outlineColor = Color(0, 0, 0, 0);
    UiDrawList plain;
    ui().BuildDrawList(plain);
    ASSERT_FALSE(plain.vertices.empty());
    ASSERT_GT(outlined.vertices.size(), plain.vertices.size());
    const UiRect o = VertexBounds(outlined), g = VertexBounds(plain);
    EXPECT_NEAR(o.x + o.width / 2, g.x + g.width / 2, 1e-3f);
    EXPECT_NEAR(o.y + o.height / 2, g.y + g.height / 2, 1e-3f);
    EXPECT_GT(o.height, g.height);
}

} // namespace th::test
