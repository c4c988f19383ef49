#include "UiFixture.h"

namespace th::test {

class UiLayout : public UiFixture {};

namespace {
void ExpectRect(const UiRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}
} // namespace

TEST_F(UiLayout, CanvasScaleFollowsTheSmallerFactor) {
    struct Case {
        int w, h;
        float scale;
    } cases[] = {{1248, 2688, 1.0f}, {624, 1344, 0.5f}, {1080, 1920, 1920.0f / 2688}, {1080, 2400, 1080.0f / 1248}};
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_NEAR(canvas->currentScaleFactor(), c.scale, 1e-5f);
        // The canvas covers the screen in canvas units.
        const UiRect r = canvas->rectTransform()->GetScreenRect();
        ExpectRect(r, 0, 0, static_cast<float>(c.w), static_cast<float>(c.h));
    }
    EXPECT_NEAR(Canvas::ComputeScale(Canvas::ScaleMode::ScaleWithScreenSize,
                                     Canvas::ScreenMatchMode::MatchWidthOrHeight, {1248, 2688}, {1080, 1920}, 1, 1),
                1920.0f / 2688, 1e-5f);
    EXPECT_NEAR(Canvas::ComputeScale(Canvas::ScaleMode::ConstantPixelSize, Canvas::ScreenMatchMode::Shrink,
                                     {1248, 2688}, {1080, 1920}, 0, 2),
                2.0f, 1e-6f);
}

TEST_F(UiLayout, AnchorsPlaceWidgetsAtTwoScreenSizes) {
    // A 400 x 160 button 100 units above the bottom centre; a 200 x 200 badge
    // in the top-right corner with its pivot on that corner, inset by 40.
    RectTransform* button = Node("Button", nullptr, {0.5f, 0}, {0.5f, 0}, {0, 100}, {400, 160}, {0.5f, 0});
    RectTransform* badge = Node("Badge", nullptr, {1, 1}, {1, 1}, {-40, -40}, {200, 200}, {1, 1});
    for (float k : {1.0f, 0.5f}) {
        Screen::SetSize(static_cast<int>(1248 * k), static_cast<int>(2688 * k));
        SCOPED_TRACE(k);
        ExpectRect(button->GetScreenRect(), (624 - 200) * k, 100 * k, 400 * k, 160 * k);
        ExpectRect(badge->GetScreenRect(), (1248 - 240) * k, (2688 - 240) * k, 200 * k, 200 * k);
        // The Transform position is the pivot in screen pixels.
        EXPECT_NEAR(button->transform().position().x, 624 * k, 0.01f);
        EXPECT_NEAR(button->transform().position().y, 100 * k, 0.01f);
    }
    // On a wider aspect the badge keeps to the corner, the button to the centre.
    Screen::SetSize(1080, 1920);
    const float s = 1920.0f / 2688;
    ExpectRect(badge->GetScreenRect(), 1080 - 240 * s, 1920 - 240 * s, 200 * s, 200 * s);
    EXPECT_NEAR(button->GetScreenRect().center().x, 540, 0.01f);
}

TEST_F(UiLayout, StretchedAnchorsWithEdgeOffsets) {
    // A panel stretched over the canvas with a 50-unit margin and 300 at the top.
    RectTransform* panel = Node("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel->SetOffsetMin({50, 50});
    panel->SetOffsetMax({-50, -300});
    ExpectRect(panel->GetScreenRect(), 50, 50, 1148, 2338);
    EXPECT_NEAR(panel->sizeDelta().x, -100, 1e-4f);
    EXPECT_NEAR(panel->sizeDelta().y, -350, 1e-4f);
    // A child stretched horizontally over the panel's top band.
    RectTransform* band = Node("Band", &panel->object(), {0, 1}, {1, 1}, {0, 0}, {0, 200}, {0.5f, 1});
    ExpectRect(band->GetScreenRect(), 50, 2388 - 200, 1148, 200);
    // The screen grows wider: the stretched panel follows, offsets stay.
    Screen::SetSize(1600, 2688);
    ExpectRect(panel->GetScreenRect(), 50, 50, 1500, 2338);
    ExpectRect(band->GetScreenRect(), 50, 2188, 1500, 200);
    EXPECT_NEAR(panel->offsetMin().x, 50, 1e-4f);
    EXPECT_NEAR(panel->offsetMax().y, -300, 1e-4f);
}

TEST_F(UiLayout, PivotRotatesAndScalesAboutItself) {
    RectTransform* r = Node("R", nullptr, {0, 0}, {0, 0}, {300, 300}, {200, 100}, {0, 0});
    ExpectRect(r->GetScreenRect(), 300, 300, 200, 100);
    r->transform().SetLocalScale({2, 2, 1});
    ExpectRect(r->GetScreenRect(), 300, 300, 400, 200); // grows away from the lower-left pivot
    r->SetPivot({1, 1});
    r->transform().SetLocalScale({1, 1, 1});
    // Same anchoredPosition, pivot now the upper right: the box moves.
    ExpectRect(r->GetScreenRect(), 100, 200, 200, 100);
}

TEST_F(UiLayout, MovingTheTransformMovesAnchoredPosition) {
    RectTransform* r = Node("R", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    r->transform().SetPosition({700, 1400, 0}); // screen pixels, as the HUD tweens do
    EXPECT_NEAR(r->anchoredPosition().x, 76, 1e-3f);
    EXPECT_NEAR(r->anchoredPosition().y, 56, 1e-3f);
    ui().Layout();
    EXPECT_NEAR(r->transform().position().x, 700, 1e-3f);
    // A resize keeps the anchored position, not the pixel position.
    Screen::SetSize(624, 1344);
    ui().Layout();
    EXPECT_NEAR(r->transform().position().x, 312 + 38, 1e-3f);
    EXPECT_NEAR(r->transform().position().y, 672 + 28, 1e-3f);
}

} // namespace th::test
