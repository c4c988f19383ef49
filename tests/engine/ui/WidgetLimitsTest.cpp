// Limits that show only at their edge: the largest size that still fits,
// and fades of groups inside groups.
#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {
namespace {

class WidgetLimits : public UiFixture {
protected:
    UiDrawList Draw() {
        UiDrawList list;
        ui().BuildDrawList(list);
        return list;
    }
};

// Best fit picks the largest whole size that fits, even one step down.
TEST_F(WidgetLimits, BestFitTakesTheLargestSizeThatFits) {
    RectTransform* rt = Node("Title", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 400});
    auto* text = rt->object().AddComponent<Text>();
    text->wrap = false;
    text->bestFit = true;
    text->minSize = 10;
    text->fontSize = 110;
    text->SetText("Timberholm");
    for (int fits : {109, 108, 80}) {
        SCOPED_TRACE(fits);
        const float width = text->MeasureWidth(text->text(), static_cast<float>(fits));
        ASSERT_LT(width, text->MeasureWidth(text->text(), static_cast<float>(fits + 1)));
        rt->SetSizeDelta({width + 0.001f, 400});
        Draw();
        EXPECT_EQ(text->resolvedFontSize(), static_cast<float>(fits));
    }
}

// Alphas of nested groups multiply: a half-faded panel in a half-faded screen is a quarter.
TEST_F(WidgetLimits, NestedGroupAlphasMultiply) {
    struct Case {
        float outer, inner;
    };
    const Case cases[] = {{0.5f, 0.5f}, {1, 0.4f}, {0.4f, 1}, {0.8f, 0.25f}};
    RectTransform* panel = Node("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* outer = panel->object().AddComponent<CanvasGroup>();
    RectTransform* inner = Node("Inner", &panel->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* innerGroup = inner->object().AddComponent<CanvasGroup>();
    Box("Img", &inner->object(), {0, 0}, {100, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outer) + " x " + std::to_string(c.inner));
        outer->alpha = c.outer;
        innerGroup->alpha = c.inner;
        const UiDrawList list = Draw();
        ASSERT_EQ(list.vertices.size(), 4u);
        EXPECT_NEAR(list.vertices[0].color.a, 255 * c.outer * c.inner, 1.0f);
    }
}

// A text's shadow is its glyphs again, moved by the shadow offset and drawn first.
TEST_F(WidgetLimits, ShadowIsTheTextMovedByItsOffset) {
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 60;
    text->SetText("Wood");
    const std::size_t plain = Draw().vertices.size();
    ASSERT_GT(plain, 0u);
    text->shadowColor = {0, 0, 0, 0.5f};
    text->shadowOffset = {6, -4};
    const UiDrawList list = Draw();
    ASSERT_EQ(list.vertices.size(), 2 * plain);
    for (std::size_t i = 0; i < plain; ++i) {
        const glm::vec2 d = list.vertices[i].position - list.vertices[plain + i].position;
        EXPECT_NEAR(d.x, 6, 1e-3f);
        EXPECT_NEAR(d.y, -4, 1e-3f);
    }
    EXPECT_EQ(list.vertices[0].color.a, 128);
}

// A scroll view in front of a button owns the touch: the button behind it is
// neither pressed nor clicked.
TEST_F(WidgetLimits, AScrollViewInFrontOfAButtonTakesTheTouch) {
    Button* card = MakeButton("Card", nullptr, {0, 0}, {800, 800});
    int clicks = 0;
    card->onClick.AddListener([&] { ++clicks; });
    RectTransform* view = Node("View", &card->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    view->object().AddComponent<Image>();
    auto* scroll = view->object().AddComponent<ScrollRect>();
    scroll->SetContent(Node("Content", &view->object(), {0, 0}, {0, 1}, {0, 0}, {1200, 0}, {0, 0.5f}));
    Frame();
    Down(0, {624, 1344});
    EXPECT_FALSE(card->isPressed());
    Up(0);
    EXPECT_EQ(clicks, 0);
    // Off the scroll view the card is a button as ever.
    Tap({624 - 350, 1344});
    EXPECT_EQ(clicks, 1);
}

// A scroll view reports moves of its content, not its own set-up.
TEST_F(WidgetLimits, ScrollViewReportsMovesOnly) {
    RectTransform* view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    view->object().AddComponent<Image>();
    auto* scroll = view->object().AddComponent<ScrollRect>();
    scroll->inertia = false;
    std::vector<glm::vec2> reports;
    scroll->onValueChanged.AddListener([&](glm::vec2 v) { reports.push_back(v); });
    scroll->SetContent(Node("Content", &view->object(), {0, 0}, {0, 1}, {0, 0}, {1200, 0}, {0, 0.5f}));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(reports.empty());
    scroll->SetHorizontalNormalizedPosition(0.5f);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0].x, 0.5f, 1e-4f);
    Frame();
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
} // namespace th::test
