// Where a wrapped text breaks its lines: at the last space that fits, so
// words stay whole, and only a word longer than the box is cut.
#include "UiFixture.h"

namespace th::test {
namespace {

class TextWrap : public UiFixture {};

TEST_F(TextWrap, LinesBreakAtTheLastSpaceThatFits) {
    struct Case {
        const char* text;
        const char* fits; // the box is as wide as this run of the text
        int lines;
        const char* widest; // the widest line laid out
    };
    const Case cases[] = {
        {"one two three", "one two thr", 2, "one two"},
        {"one two three", "one tw", 3, "three"},
        {"alpha beta gamma", "alpha beta gam", 2, "alpha beta"},
        {"unbreakable", "unbreak", 2, "unbreak"},
        {"one two\nthree four", "three four", 2, "three four"}, // a new line starts at the left
        {"one\n\none", "one", 3, "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.fits);
        RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
        auto* text = rt->object().AddComponent<Text>();
        text->fontSize = 40;
        text->wrap = true;
        text->alignment = TextAnchor::UpperLeft;
        text->SetText(c.text);
        const float width = text->MeasureWidth(c.fits, 40) + 0.5f;
        text->Rebuild({0, 0, width, 1000}, 1);
        EXPECT_EQ(text->lineCount(), c.lines);
        // Ink and advances differ by the side bearings of the first and last glyph.
        const float widest = text->MeasureWidth(c.widest, 40);
        EXPECT_LT(text->textBounds().width, widest + 6);
        EXPECT_GT(text->textBounds().width, widest - 12);
        scene().DestroyImmediate(&rt->object());
    }
}

// A line is placed by its kerned width: right-aligned it ends at the box's
// right edge, centred it sits halfway, for lines whose pairs kern.
TEST_F(TextWrap, AlignedLinesArePlacedByTheirKernedWidth) {
    ASSERT_NE(Font::Default()->Kerning('A', 'V', 60), 0.0f) << "the face kerns";
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 60;
    text->wrap = false;
    const UiRect box{0, 0, 900, 200};
    for (const char* s : {"AVAVAV", "WAVE Ty"}) {
        SCOPED_TRACE(s);
        text->SetText(s);
        const float spare = box.width - text->MeasureWidth(s, 60);
        text->alignment = TextAnchor::UpperLeft;
        text->Rebuild(box, 1);
        const float left = text->textBounds().x;
        text->alignment = TextAnchor::UpperRight;
        text->Rebuild(box, 1);
        EXPECT_NEAR(text->textBounds().x - left, spare, 0.01f);
        text->alignment = TextAnchor::UpperCenter;
        text->Rebuild(box, 1);
        EXPECT_NEAR(text->textBounds().x - left, spare * 0.5f, 0.01f);
    }
}

// A text with nothing to draw has bounds of no size at its box's centre.
TEST_F(TextWrap, NothingToDrawHasBoundsOfNoSizeAtTheCentre) {
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto* text = rt->object().AddComponent<Text>();
    for (const char* s : {"", "   ", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(s));
        text->SetText(s);
        text->Rebuild({100, 200, 300, 400}, 1);
        const UiRect b = text->textBounds();
        EXPECT_EQ(b.x, 250);
        EXPECT_EQ(b.y, 400);
        EXPECT_EQ(b.width, 0);
        EXPECT_EQ(b.height, 0);
    }
}

} // namespace
} // namespace th::test
