// The modes a widget or a canvas is set to, each against what it promises:
// press transitions, nested canvases switched off, one-axis scroll views and
// the screen-match modes of the canvas scale.
#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {
namespace {

class WidgetModes : public UiFixture {
protected:
    void Settle() {
        for (int i = 0; i < 20; ++i)
            Frame();
    }
};

// Held down, a button tints and/or shrinks as its transition says, and no more.
TEST_F(WidgetModes, PressTransitionsTintAndShrinkAsNamed) {
    using T = Selectable::Transition;
    struct Case {
        T transition;
        bool tints, shrinks;
    };
    const Case cases[] = {
        {T::None, false, false},
        {T::ColorTint, true, false},
        {T::Scale, false, true},
        {T::ColorTintAndScale, true, true},
    };
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    Image* img = b->GetComponent<Image>();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.transition));
        b->transition = c.transition;
        Down(0, {624, 1344});
        Settle();
        EXPECT_EQ(img->stateTint(), c.tints ? b->pressedColor : Color::White());
        EXPECT_NEAR(b->visualScale(), c.shrinks ? b->pressedScale : 1.0f, 1e-3f);
        Up(0);
        Settle();
        EXPECT_EQ(b->visualScale(), 1.0f);
    }
}

// Hidden under the finger and shown again, a button has let go of the press.
TEST_F(WidgetModes, HiddenMidPressComesBackReleased) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    for (bool hideObject : {false, true}) {
        SCOPED_TRACE(hideObject ? "object hidden" : "component disabled");
        Down(0, {624, 1344});
        Settle();
        if (hideObject) {
            b->object().SetActive(false);
            b->object().SetActive(true);
        } else {
            b->SetEnabled(false);
            b->SetEnabled(true);
        }
        Settle();
        EXPECT_FALSE(b->isPressed());
        EXPECT_EQ(b->visualScale(), 1.0f);
        EXPECT_EQ(b->GetComponent<Image>()->stateTint(), b->normalColor);
        Up(0);
    }
}

// A nested canvas switched off takes its widgets with it, from the picture
// and from touches; switched back on, they return.
TEST_F(WidgetModes, ANestedCanvasSwitchedOffHidesItsWidgets) {
    RectTransform* panel = Node("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* nested = panel->object().AddComponent<Canvas>();
    Button* b = MakeButton("B", &panel->object(), {0, 0}, {400, 160});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    auto drawn = [&] {
        UiDrawList list;
        ui().BuildDrawList(list);
        return list.vertices.size();
    };
    EXPECT_EQ(drawn(), 4u);
    nested->SetEnabled(false);
    EXPECT_EQ(drawn(), 0u);
    EXPECT_TRUE(HitObjects({624, 1344}).empty());
    Tap({624, 1344});
    EXPECT_EQ(clicks, 0);
    nested->SetEnabled(true);
    EXPECT_EQ(drawn(), 4u);
    Tap({624, 1344});
    EXPECT_EQ(clicks, 1);
}

// A scroll view that moves on one axis ignores the finger's travel on the other.
TEST_F(WidgetModes, OneAxisScrollViewsIgnoreTheOtherAxis) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        RectTransform* view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        view->object().AddComponent<Image>();
        auto* scroll = view->object().AddComponent<ScrollRect>();
        scroll->horizontal = horizontal;
        scroll->vertical = !horizontal;
        scroll->inertia = false;
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        RectTransform* content = Node("Content", &view->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1800, 1800});
        scroll->SetContent(content);
        Frame();
        const glm::vec2 start = content->GetScreenRect().center();
        Down(0, {624, 1344});
        MoveTo(0, {624 - 120, 1344 - 90});
        Up(0);
        const glm::vec2 moved = content->GetScreenRect().center() - start;
        EXPECT_NEAR(moved.x, horizontal ? -120.0f : 0.0f, 0.01f);
        EXPECT_NEAR(moved.y, horizontal ? 0.0f : -90.0f, 0.01f);
        scene().DestroyImmediate(&view->object());
    }
}

// The canvas scale for each screen-match mode, on a screen wider and on one
// taller than the reference.
TEST_F(WidgetModes, ScreenMatchModesPickTheirFactor) {
    using M = Canvas::ScreenMatchMode;
    struct Case {
        M mode;
        float match;
        glm::vec2 screen;
        float scale;
    };
    const float wide = 1080.0f / 1248, wideH = 1920.0f / 2688; // 1080 x 1920: width 0.865, height 0.714
    const Case cases[] = {
        {M::Shrink, 0, {1080, 1920}, wideH},
        {M::Expand, 0, {1080, 1920}, wide},
        {M::MatchWidthOrHeight, 0, {1080, 1920}, wide},
        {M::MatchWidthOrHeight, 1, {1080, 1920}, wideH},
        {M::MatchWidthOrHeight, 0.5f, {1080, 1920}, std::sqrt(wide * wideH)},
        {M::Shrink, 0, {624, 2688}, 0.5f},
        {M::Expand, 0, {624, 2688}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " match " + std::to_string(c.match));
        Screen::SetSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        canvas->screenMatchMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->currentScaleFactor(), c.scale, 1e-5f);
        EXPECT_NEAR(canvas->screenSize().x * c.scale, c.screen.x, 0.01f);
    }
}

} // namespace
} // namespace th::test
