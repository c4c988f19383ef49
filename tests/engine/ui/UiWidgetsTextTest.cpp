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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" in ") + c.fits);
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

} // namespace
} // namespace th::test
