// Limits that show only at their edge: the largest size that still fits,
// and fades of groups inside groups.
#include "UiFixture.h"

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

} // namespace
} // namespace th::test
