// Scroll views and bars through a sequence: a fling interrupted by hiding
// or by a content swap, a view that scrolls inside a viewport of its own,
// a bar told the value it has, and widgets loaded from a file.
#include <cmath>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {
namespace {

// A 600 x 400 view at the screen centre over a 1800-wide row.
class ScrollSequence : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        view->object().AddComponent<Image>();
        scroll = view->object().AddComponent<ScrollRect>();
        scroll->movementType = ScrollRect::MovementType::Clamped;
        scroll->inertia = true;
        content = Row("Content");
        scroll->SetContent(content);
        scroll->onValueChanged.AddListener([this](glm::vec2 n) { reports.push_back(n.x); });
    }
    RectTransform* Row(const char* name) {
        return Node(name, &view->object(), {0, 0}, {0, 1}, {0, 0}, {1800, 0}, {0, 0.5f});
    }
    // A quick flick to the left, let go while it moves.
    void Flick() {
        Frame();
        Down(0, {800, 1344});
        MoveTo(0, {740, 1344});
        MoveTo(0, {680, 1344});
        Up(0);
        ASSERT_NE(scroll->velocity().x, 0.0f);
    }
    float Left(RectTransform* rt) { return rt->GetScreenRect().x; }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<float> reports;
};

// Hidden mid-fling, a list is found where it was hidden when it shows again.
TEST_F(ScrollSequence, AListHiddenMidFlingComesBackAtRest) {
    for (bool hideObject : {false, true}) {
        SCOPED_TRACE(hideObject ? "object hidden" : "view disabled");
        scroll->SetHorizontalNormalizedPosition(0);
        Flick();
        if (hideObject)
            view->object().SetActive(false);
        else
            scroll->SetEnabled(false);
        const float at = Left(content);
        if (hideObject)
            view->object().SetActive(true);
        else
            scroll->SetEnabled(true);
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_EQ(Left(content), at);
        EXPECT_EQ(scroll->velocity(), glm::vec2(0));
    }
}

// A new content (a tab's page swapped in) starts at rest, and the swap is no
// move of the list: nothing is reported until the new page moves.
TEST_F(ScrollSequence, ASwappedInContentStartsAtRestAndUnreported) {
    scroll->SetHorizontalNormalizedPosition(0.5f);
    RectTransform* page = Row("Page");
    page->SetAnchoredPosition({-300, 0}); // a quarter of its way along
    Flick();
    auto* bar =
        Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -400}, {600, 40})->object().AddComponent<Scrollbar>();
    scroll->SetHorizontalScrollbar(bar);
    reports.clear();
    scroll->SetContent(page);
    EXPECT_NEAR(bar->value(), 0.25f, 1e-4f) << "the bar shows the new page at once";
    const float at = Left(page);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Left(page), at);
    EXPECT_TRUE(reports.empty());
    scroll->SetHorizontalNormalizedPosition(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0], 1, 1e-4f);
}

// With a viewport of its own (beside the content, narrower than the view's
// rectangle), the list scrolls and stops within the viewport, as it stands
// after the view was resized.
TEST_F(ScrollSequence, AViewportSetsTheRangeTheContentMovesIn) {
    RectTransform* port = Node("Viewport", &view->object(), {0, 0}, {0, 1}, {50, 0}, {300, 0}, {0, 0.5f});
    scroll->viewport = port;
    view->SetSizeDelta({800, 400}); // the view's left edge now at 224, the viewport's at 274
    scroll->SetHorizontalNormalizedPosition(0);
    EXPECT_NEAR(Left(content), 274, 0.01f);
    scroll->SetHorizontalNormalizedPosition(1);
    EXPECT_NEAR(Left(content) + 1800, 574, 0.01f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-4f);
}

// A bar reports a change only: told the value it shows (or one its steps
// round to it), it says nothing.
TEST_F(ScrollSequence, ABarReportsOnlyAChangedValue) {
    auto* bar =
        Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -400}, {600, 40})->object().AddComponent<Scrollbar>();
    bar->numberOfSteps = 3;
    std::vector<float> values;
    bar->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    bar->SetValue(0.5f);
    bar->SetValue(0.5f);
    bar->SetValue(0.55f);
    bar->SetValue(0.9f);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 1}));
}

// Values from a file are held to what the widget can show when it wakes: a
// bar's to its range and steps, a switch's look to its state.
TEST_F(ScrollSequence, WidgetsLoadedFromAFileShowTheirFieldsWhenTheyWake) {
    const char* scene = R"({ "objects": [
      { "name": "Menu", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Far", "components": [ { "type": "RectTransform", "sizeDelta": [600, 40] },
            { "type": "Scrollbar", "value": 1.7 } ] },
        { "name": "Stepped", "components": [ { "type": "RectTransform", "sizeDelta": [600, 40] },
            { "type": "Scrollbar", "value": 0.3, "numberOfSteps": 3 } ] },
        { "name": "Switch", "components": [ { "type": "RectTransform", "sizeDelta": [200, 100] },
            { "type": "Image" },
            { "type": "Toggle", "isOn": false, "background": "Menu/Switch", "knob": "Menu/Switch/Knob",
              "graphic": "Menu/Switch/Check" } ],
          "children": [
            { "name": "Knob", "components": [ { "type": "RectTransform", "sizeDelta": [80, 80] } ] },
            { "name": "Check", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] } ] } ] })";
    LogCapture log;
    ASSERT_EQ(LoadSceneText(this->scene(), scene, "menu"), SceneLoadResult::Loaded);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(this->scene().Find("Menu/Far")->GetComponent<Scrollbar>()->value(), 1);
    EXPECT_EQ(this->scene().Find("Menu/Stepped")->GetComponent<Scrollbar>()->value(), 0.5f);
    auto* toggle = this->scene().Find("Menu/Switch")->GetComponent<Toggle>();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(this->scene().Find("Menu/Switch")->GetComponent<Image>()->color(), toggle->offColor);
    EXPECT_EQ(this->scene().Find("Menu/Switch/Knob")->GetComponent<RectTransform>()->anchoredPosition(),
              toggle->knobOffPosition);
    EXPECT_FALSE(this->scene().Find("Menu/Switch/Check")->GetComponent<Image>()->enabled());
}

class OneAxisView : public UiFixture {};

// A one-axis view holds its content to its range on that axis only: content
// off its rest place the other way (a narrow column centred in a vertical
// list) stays put that way, pulled or left alone, elastic or clamped.
TEST_F(OneAxisView, LeavesTheOtherAxisAlone) {
    for (const auto type : {ScrollRect::MovementType::Elastic, ScrollRect::MovementType::Clamped}) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(std::string(horizontal ? "horizontal" : "vertical") + " " +
                         std::to_string(static_cast<int>(type)));
            RectTransform* view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
            view->object().AddComponent<Image>();
            auto* scroll = view->object().AddComponent<ScrollRect>();
            scroll->horizontal = horizontal;
            scroll->vertical = !horizontal;
            scroll->movementType = type;
            RectTransform* content = Node("Content", &view->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                          horizontal ? glm::vec2(1800, 200) : glm::vec2(300, 1800));
            scroll->SetContent(content);
            const glm::vec2 start = content->GetScreenRect().center();
            const int other = horizontal ? 1 : 0;
            for (int i = 0; i < 10; ++i)
                Frame();
            EXPECT_EQ(content->GetScreenRect().center()[other], start[other]) << "left alone";
            Down(0, {624, 1344});
            MoveTo(0, {624 - 120, 1344 - 90});
            Up(0);
            for (int i = 0; i < 30; ++i)
                Frame();
            EXPECT_EQ(content->GetScreenRect().center()[other], start[other]) << "pulled";
            scene().DestroyImmediate(&view->object());
        }
    }
}

// On a screen half the reference size the canvas is scaled by one half: the
// list still follows the finger pixel for pixel, and set to its end it ends
// at the view's edge.
TEST_F(ScrollSequence, OnAHalfSizeScreenTheListFollowsTheFinger) {
    Screen::SetSize(624, 1344);
    scroll->inertia = false;
    scroll->SetHorizontalNormalizedPosition(0.5f);
    Frame();
    const float before = Left(content);
    Down(0, {400, 672});
    MoveTo(0, {360, 672});
    MoveTo(0, {300, 672});
    Up(0);
    EXPECT_NEAR(Left(content), before - 100, 0.01f);
    scroll->SetHorizontalNormalizedPosition(1);
    EXPECT_NEAR(Left(content) + 900, 312 + 150, 0.01f);
}

// A list caught mid-fling by a finger that drags the other way goes the
// finger's way when let go: the old fling does not carry into the new one.
TEST_F(ScrollSequence, ACaughtFlingGoesTheWayOfTheNewDrag) {
    scroll->SetHorizontalNormalizedPosition(0);
    Frame();
    Down(0, {900, 1344});
    for (float x = 800; x >= 600; x -= 100)
        MoveTo(0, {x, 1344});
    Up(0);
    Frame();
    ASSERT_LT(scroll->velocity().x, -3000.0f) << "a fast fling to the left";
    Down(0, {600, 1344});
    MoveTo(0, {630, 1344});
    Up(0);
    EXPECT_GT(scroll->velocity().x, 0.0f);
    const float at = Left(content);
    Frame();
    EXPECT_GT(Left(content), at);
}

// Let go past the edge, an elastic list springs back with a time constant
// of half its elasticity: the overshoot shrinks by exp(-dt / (elasticity / 2))
// each frame.
TEST_F(ScrollSequence, ThePullBackShrinksTheOvershootByTheElasticity) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    scroll->inertia = false;
    for (float elasticity : {0.1f, 0.3f}) {
        SCOPED_TRACE(elasticity);
        scroll->elasticity = elasticity;
        scroll->SetHorizontalNormalizedPosition(0);
        const float edge = Left(content);
        Frame();
        Down(0, {500, 1344});
        MoveTo(0, {600, 1344});
        MoveTo(0, {800, 1344});
        float over = Left(content) - edge;
        ASSERT_GT(over, 50.0f);
        const float keep = std::exp(-(1.0f / 60) / (elasticity * 0.5f));
        Up(0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Left(content) - edge, over * keep, 0.01f) << "frame " << i;
            over = Left(content) - edge;
            Frame();
        }
    }
}

// A fling that reaches the end of a clamped list stops there and then: the
// list is at rest (its velocity says so) in the frame it arrives.
TEST_F(ScrollSequence, AFlingStopsDeadAtTheEndOfAClampedList) {
    scroll->SetHorizontalNormalizedPosition(0.8f);
    Flick();
    int frames = 0;
    while (scroll->horizontalNormalizedPosition() < 1 - 1e-4f && frames < 60) {
        Frame();
        ++frames;
    }
    ASSERT_LT(frames, 60) << "the fling reached the end";
    EXPECT_EQ(scroll->velocity(), glm::vec2(0));
}

} // namespace
} // namespace th::test
