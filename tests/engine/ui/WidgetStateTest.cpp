// What the widgets show and do for each state they can be in: toggles,
// groups, scrollbars, and how a finger's travel turns into a drag.
#include <cmath>

#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {
namespace {

class WidgetState : public UiFixture {};

// A switch shows its state three ways: the knob's side, the track's colour
// and the checkmark.
TEST_F(WidgetState, ToggleShowsItsStateInKnobTrackAndCheck) {
    Image* track = Box("Switch", nullptr, {0, 0}, {200, 100});
    RectTransform* knob = Node("Knob", &track->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80});
    Image* check = Box("Check", &track->object(), {0, 0}, {60, 60});
    auto* toggle = track->object().AddComponent<Toggle>();
    toggle->knob = knob;
    toggle->background = track;
    toggle->graphic = check;
    for (bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        toggle->SetIsOnWithoutNotify(on);
        EXPECT_EQ(knob->anchoredPosition(), on ? toggle->knobOnPosition : toggle->knobOffPosition);
        EXPECT_NEAR(knob->GetScreenRect().center().x, 624 + (on ? 40.0f : -40.0f), 0.01f);
        EXPECT_EQ(track->color(), on ? toggle->onColor : toggle->offColor);
        EXPECT_EQ(check->enabled(), on);
    }
}

// A group gates the buttons below it only while it is enabled; a group that
// lets touches through does so for everything below, inner groups included.
TEST_F(WidgetState, GroupsGateWhileEnabledAndThroughInnerGroups) {
    struct Case {
        const char* name;
        bool interactable, blocks, groupEnabled, innerBlocks;
        bool clicks;
    };
    const Case cases[] = {
        {"plain", true, true, true, true, true},
        {"inert group", false, true, true, true, false},
        {"inert group switched off", false, true, false, true, true},
        {"see-through group", true, false, true, true, false},
        {"see-through group switched off", true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* panel = Node("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto* group = panel->object().AddComponent<CanvasGroup>();
        group->interactable = c.interactable;
        group->blocksRaycasts = c.blocks;
        group->SetEnabled(c.groupEnabled);
        RectTransform* inner = Node("Inner", &panel->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        inner->object().AddComponent<CanvasGroup>()->blocksRaycasts = c.innerBlocks;
        Button* b = MakeButton("B", &inner->object(), {0, 0}, {400, 160});
        int clicks = 0;
        b->onClick.AddListener([&] { ++clicks; });
        Tap({624, 1344});
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
        EXPECT_EQ(b->IsInteractable(), c.interactable || !c.groupEnabled);
        scene().DestroyImmediate(&panel->object());
    }
}

// Made inert under the finger, a button keeps no press look however the
// finger moves before it lets go.
TEST_F(WidgetState, InertUnderTheFingerShowsNoPressAfterwards) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    Down(0, {624, 1344});
    b->SetInteractable(false);
    EXPECT_FALSE(b->isPressed()) << "at once: code reading it this frame sees no press";
    MoveTo(0, {624, 1800});
    MoveTo(0, {624, 1344});
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(b->visualScale(), 1.0f);
    Up(0);
}

// A finger that vanishes (the app was paused, input reset) lets go without
// a click; a drag it was making ends.
TEST_F(WidgetState, AVanishedFingerNeverClicks) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    Down(0, {624, 1344});
    Input::Reset();
    Frame();
    Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->isPressed());
    Tap({624, 1344});
    EXPECT_EQ(clicks, 1);
}

// ------------------------------------------------------------- scrollbars

// A 600 x 60 (or 60 x 600) bar at the centre; the handle is a fifth of it.
class ScrollbarState : public UiFixture {
protected:
    Scrollbar* Make(Scrollbar::Direction d) {
        const bool h = d == Scrollbar::Direction::LeftToRight || d == Scrollbar::Direction::RightToLeft;
        RectTransform* rt =
            Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, h ? glm::vec2(600, 60) : glm::vec2(60, 600));
        rt->object().AddComponent<Image>();
        auto* bar = rt->object().AddComponent<Scrollbar>();
        bar->direction = d;
        handle = Node("Handle", &rt->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        bar->handleRect = handle;
        bar->SetSize(0.2f);
        return bar;
    }
    RectTransform* handle = nullptr;
};

TEST_F(ScrollbarState, TheHandleSitsAndDragsAlongItsDirection) {
    using D = Scrollbar::Direction;
    struct Case {
        D direction;
        float handleStart; // the handle's low edge from the bar's low edge, at value 0.25
        float dragSign;    // how a drag toward +x / +y changes the value
    };
    const Case cases[] = {
        {D::LeftToRight, 0.25f * 480, 1},
        {D::RightToLeft, 0.75f * 480, -1},
        {D::BottomToTop, 0.25f * 480, 1},
        {D::TopToBottom, 0.75f * 480, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        Scrollbar* bar = Make(c.direction);
        const bool h = bar->horizontal();
        bar->SetValue(0.25f);
        const UiRect r = handle->GetScreenRect();
        EXPECT_NEAR(h ? r.x - (624 - 300) : r.y - (1344 - 300), c.handleStart, 0.01f);
        EXPECT_NEAR(h ? r.width : r.height, 120, 0.01f);
        // 48 pixels of drag is a tenth of the 480 the handle can travel.
        Frame();
        const glm::vec2 at = r.center();
        const glm::vec2 step = h ? glm::vec2(48, 0) : glm::vec2(0, 48);
        Down(0, at);
        MoveTo(0, at + step);
        Up(0);
        EXPECT_NEAR(bar->value(), 0.25f + 0.1f * c.dragSign, 1e-4f);
        scene().DestroyImmediate(&bar->object());
    }
}

TEST_F(ScrollbarState, StepsRoundTheValue) {
    struct Case {
        int steps;
        float set, want;
    };
    const Case cases[] = {{0, 0.3f, 0.3f}, {1, 0.3f, 0.3f}, {2, 0.3f, 0},
                          {3, 0.3f, 0.5f}, {3, 0.8f, 1},    {5, 0.6f, 0.5f}};
    Scrollbar* bar = Make(Scrollbar::Direction::LeftToRight);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, " + std::to_string(c.set));
        bar->numberOfSteps = c.steps;
        bar->SetValue(c.set);
        EXPECT_NEAR(bar->value(), c.want, 1e-6f);
        bar->SetValue(0);
    }
}

// ---------------------------------------------------- scrolling and drags

// A 600 x 400 view with unrestricted content three views wide, a button on it.
class DragFeel : public UiFixture {
protected:
    void Build(glm::vec2 screen) {
        Screen::SetSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
        RectTransform* view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        view->object().AddComponent<Image>();
        scroll = view->object().AddComponent<ScrollRect>();
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        content = Node("Content", &view->object(), {0, 0}, {0, 1}, {0, 0}, {1800, 0}, {0, 0.5f});
        scroll->SetContent(content);
        button = MakeButton("B", &content->object(), {0, 0}, {300, 200});
        button->GetComponent<RectTransform>()->SetAnchors({0, 0.5f}, {0, 0.5f});
        button->GetComponent<RectTransform>()->SetAnchoredPosition({300, 0});
        button->onClick.AddListener([this] { ++clicks; });
        Frame();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

// The travel that turns a press into a drag is measured in reference units:
// the same finger travel on a smaller screen is a longer way.
TEST_F(DragFeel, DragThresholdScalesWithTheScreen) {
    struct Case {
        glm::vec2 screen;
        float travel; // pixels
        bool drags;
    };
    const Case cases[] = {
        {{1248, 2688}, 15, false}, {{1248, 2688}, 30, true}, {{624, 1344}, 10, false}, {{624, 1344}, 15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.y) + " high, " + std::to_string(c.travel));
        Build(c.screen);
        const glm::vec2 at = button->GetComponent<RectTransform>()->GetScreenRect().center();
        Down(0, at);
        MoveTo(0, at + glm::vec2(c.travel, 0));
        EXPECT_EQ(scroll->dragging(), c.drags);
        EXPECT_EQ(button->isPressed(), !c.drags);
        Up(0);
        EXPECT_EQ(clicks, c.drags ? 0 : 1);
        scene().DestroyImmediate(scene().Find("Canvas/View"));
        clicks = 0;
    }
}

// After a fling the content slows by the deceleration rate each second.
TEST_F(DragFeel, InertiaSlowsByTheDecelerationRate) {
    Build({1248, 2688});
    scroll->decelerationRate = 0.2f;
    glm::vec2 p{624, 1344};
    Down(0, p);
    for (int i = 0; i < 4; ++i)
        MoveTo(0, p -= glm::vec2(40, 0));
    Up(0);
    const float v0 = scroll->velocity().x;
    ASSERT_LT(v0, -100);
    float left = content->GetScreenRect().x;
    float lastStep = 1e9f;
    for (int i = 0; i < 60; ++i) {
        Frame();
        const float now = content->GetScreenRect().x;
        EXPECT_LE(std::abs(now - left), lastStep + 1e-3f) << "never speeds up";
        lastStep = std::abs(now - left);
        left = now;
    }
    EXPECT_NEAR(scroll->velocity().x / v0, 0.2f, 0.01f);
    for (int i = 0; i < 600; ++i)
        Frame();
    EXPECT_EQ(scroll->velocity(), glm::vec2(0));
}

} // namespace
} // namespace th::test
