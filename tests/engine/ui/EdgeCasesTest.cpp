// Limits a screen meets in play: a best-fit text whose smallest allowed size
// is changed, a horizontal list exactly as wide as its view, hairlines.
#include <cmath>

#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {

class EdgeCases : public UiFixture {};

// Lowering the smallest size lets a text that did not fit shrink further, at
// the next drawing.
TEST_F(EdgeCases, ChangingTheSmallestSizeRedoesABestFit) {
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 60});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 60;
    text->minSize = 40;
    text->bestFit = true;
    text->wrap = true;
    text->SetText("a rather long line of words for a small box");
    UiDrawList list;
    ui().BuildDrawList(list);
    EXPECT_FLOAT_EQ(text->resolvedFontSize(), 40);
    text->minSize = 8;
    ui().BuildDrawList(list);
    EXPECT_LT(text->resolvedFontSize(), 40);
}

// The smallest size a text takes is 1: asked for, or reached by a best fit
// in a box that has room for nothing larger.
TEST_F(EdgeCases, TheSmallestSizeIsOne) {
    struct Case {
        const char* what;
        float fontSize, minSize;
        bool bestFit;
        glm::vec2 box;
        float expected;
    };
    const Case cases[] = {
        {"asked for 1", 1, 1, false, {400, 100}, 1},
        {"asked for less", 0.25f, 1, false, {400, 100}, 1},
        {"fitted down to 1", 40, 0, true, {400, 1.5f}, 1},
        {"fitted, 2 fits", 40, 0, true, {400, 2.9f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, c.box);
        auto* text = rt->object().AddComponent<Text>();
        text->fontSize = c.fontSize;
        text->minSize = c.minSize;
        text->bestFit = c.bestFit;
        text->SetText("ab");
        UiDrawList list;
        ui().BuildDrawList(list);
        EXPECT_FLOAT_EQ(text->resolvedFontSize(), c.expected);
        scene().DestroyImmediate(&rt->object());
    }
}

// Content as wide as its view has nothing to scroll: its position reads 0,
// never a division by nothing, and its bar is full and stays put.
TEST_F(EdgeCases, AListAsWideAsItsViewHasNothingToScroll) {
    RectTransform* view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200});
    auto* scroll = view->object().AddComponent<ScrollRect>();
    scroll->movementType = ScrollRect::MovementType::Clamped;
    RectTransform* content = Node("Content", &view->object(), {0, 0}, {0, 1}, {0, 0}, {600, 0}, {0, 0.5f});
    scroll->SetContent(content);
    auto* bar =
        Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200}, {600, 40})->object().AddComponent<Scrollbar>();
    scroll->SetHorizontalScrollbar(bar);
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0.0f);
    EXPECT_FLOAT_EQ(bar->size(), 1.0f);
    EXPECT_FALSE(std::isnan(bar->value()));
    const float x = content->GetScreenRect().x;
    bar->SetValue(1);
    Frame();
    EXPECT_NEAR(content->GetScreenRect().x, x, 1e-3f);
}

// A divider one unit thin, or thinner, is drawn; only an empty one is not.
TEST_F(EdgeCases, HairlinesAreDrawn) {
    for (const float thickness : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(thickness);
        Image* line = Box("Divider", nullptr, {0, 0}, {400, thickness});
        UiDrawList list;
        ui().BuildDrawList(list);
        EXPECT_EQ(list.vertices.size(), thickness > 0 ? 4u : 0u);
        scene().DestroyImmediate(&line->object());
    }
}

} // namespace th::test
