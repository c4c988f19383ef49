// How the widgets feel under a finger when things change mid-press, and how
// they lay out text and scroll past their edges.
#include <functional>

#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {
namespace {

// -------------------------------------------------------------- mid-press

// A button and a toggle side by side; something turns them off while the
// finger is down on them.
class MidPress : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        button = MakeButton("B", nullptr, {-300, 0}, {400, 160});
        button->onClick.AddListener([this] { ++clicks; });
        Image* img = Box("T", nullptr, {300, 0}, {400, 160});
        toggle = img->object().AddComponent<Toggle>();
        toggle->onValueChanged.AddListener([this](bool) { ++flips; });
    }
    static constexpr glm::vec2 kButton{624 - 300, 1344}, kToggle{624 + 300, 1344};
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    int clicks = 0, flips = 0;
};

TEST_F(MidPress, TurnedOffWhileTheFingerIsDownNothingFires) {
    struct Case {
        const char* name;
        std::function<void(Selectable&s, SceneObject&canvas)> off, on;
    };
    const Case cases[] = {
        {"not interactable", [](Selectable& s, SceneObject&) { s.SetInteractable(false); },
         [](Selectable& s, SceneObject&) { s.SetInteractable(true); }},
        {"group not interactable",
         [](Selectable&, SceneObject& c) { c.GetComponent<CanvasGroup>()->interactable = false; },
         [](Selectable&, SceneObject& c) { c.GetComponent<CanvasGroup>()->interactable = true; }},
        {"disabled", [](Selectable& s, SceneObject&) { s.SetEnabled(false); },
         [](Selectable& s, SceneObject&) { s.SetEnabled(true); }},
        {"object hidden", [](Selectable& s, SceneObject&) { s.object().SetActive(false); },
         [](Selectable& s, SceneObject&) { s.object().SetActive(true); }},
    };
    canvasObject->AddComponent<CanvasGroup>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Selectable* s : {static_cast<Selectable*>(button), static_cast<Selectable*>(toggle)}) {
            const glm::vec2 at = s == button ? kButton : kToggle;
            Down(0, at);
            EXPECT_TRUE(s->isPressed());
            c.off(*s, *canvasObject);
            Frame();
            Up(0);
            c.on(*s, *canvasObject);
            Frame();
            EXPECT_EQ(clicks, 0);
            EXPECT_EQ(flips, 0);
            EXPECT_FALSE(s->isPressed());
        }
    }
    // Back on, a tap works again.
    Tap(kButton);
    Tap(kToggle);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(flips, 1);
}

// Whoever delivers the click, an inert widget ignores it.
TEST_F(MidPress, AClickOnAnInertWidgetIsIgnored) {
    PointerEventData e{0, kButton, kButton, {0, 0}, false};
    button->SetInteractable(false);
    toggle->SetInteractable(false);
    button->OnPointerClick(e);
    toggle->OnPointerClick(e);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(flips, 0);
    EXPECT_TRUE(toggle->isOn());
    button->SetInteractable(true);
    canvasObject->AddComponent<CanvasGroup>()->interactable = false;
    button->OnPointerClick(e);
    EXPECT_EQ(clicks, 0);
}

// A press on a toggle that slides off and comes back still flips it once;
// the look follows the finger.
TEST_F(MidPress, ToggleFlipsOncePerPressReleasedOverIt) {
    Down(0, kToggle);
    MoveTo(0, kToggle + glm::vec2(0, 300));
    EXPECT_FALSE(toggle->isPressed());
    MoveTo(0, kToggle);
    EXPECT_TRUE(toggle->isPressed());
    Up(0);
    EXPECT_EQ(flips, 1);
    EXPECT_FALSE(toggle->isOn());
    // Released off it: no flip.
    Down(0, kToggle);
    MoveTo(0, kToggle + glm::vec2(0, 300));
    Up(0);
    EXPECT_EQ(flips, 1);
}

// A finger that slides and lifts within one frame is judged where it lifted:
// off the button, no click.
TEST_F(MidPress, AFingerLiftedInTheFrameItSlidOffDoesNotClick) {
    struct Case {
        const char* what;
        glm::vec2 slide;
        int clicks;
    };
    const Case cases[] = {{"slid off", {0, 300}, 0}, {"slid within", {50, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        Down(0, kButton);
        Input::TouchMove(0, kButton + c.slide);
        Input::TouchUp(0);
        Frame();
        Frame();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(button->isPressed());
    }
}

// ------------------------------------------------------------- scrolling

// A 600 x 400 view over content three views wide (or tall), at its start.
class ScrollPull : public UiFixture {
protected:
    void Build(bool horizontal, ScrollRect::MovementType type) {
        view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        view->object().AddComponent<Image>();
        scroll = view->object().AddComponent<ScrollRect>();
        scroll->horizontal = horizontal;
        scroll->vertical = !horizontal;
        scroll->inertia = false;
        scroll->movementType = type;
        content = horizontal ? Node("Content", &view->object(), {0, 0}, {0, 1}, {0, 0}, {1800, 0}, {0, 0.5f})
                             : Node("Content", &view->object(), {0, 1}, {1, 1}, {0, 0}, {0, 1200}, {0.5f, 1});
        scroll->SetContent(content);
        Frame();
    }
    // How far the content's start edge (left, or top) is pulled past the view's.
    float Past(bool horizontal) {
        const UiRect c = content->GetScreenRect(), v = view->GetScreenRect();
        return horizontal ? c.x - v.x : (v.y + v.height) - (c.y + c.height);
    }
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollPull, PastTheEdgeTheContentFollowsAtHalfSpeed) {
    using MT = ScrollRect::MovementType;
    struct Case {
        const char* name;
        bool horizontal;
        MT type;
        float afterThree;   // pulled past the edge after three moves of 100 pixels
        float afterBackOne; // after one move of 100 back toward the edge
        float settled;      // a while after the finger is up
    };
    const Case cases[] = {
        // The first move starts at the edge and goes at full speed, then half.
        {"elastic past the left", true, MT::Elastic, 200, 100, 0},
        {"elastic past the top", false, MT::Elastic, 200, 100, 0},
        {"unrestricted follows", true, MT::Unrestricted, 300, 200, 200},
        {"clamped stops", true, MT::Clamped, 0, -100, -100}, // back is into the content
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.horizontal, c.type);
        // Right pulls the left edge in; down pulls the top edge in.
        const glm::vec2 step = c.horizontal ? glm::vec2(100, 0) : glm::vec2(0, -100);
        glm::vec2 p{624, 1344};
        Down(0, p);
        for (int i = 0; i < 3; ++i)
            MoveTo(0, p += step);
        EXPECT_NEAR(Past(c.horizontal), c.afterThree, 0.01f);
        MoveTo(0, p -= step);
        EXPECT_NEAR(Past(c.horizontal), c.afterBackOne, 0.01f) << "back toward the edge at full speed";
        Up(0);
        for (int i = 0; i < 90; ++i)
            Frame();
        EXPECT_NEAR(Past(c.horizontal), c.settled, 0.5f);
        scene().DestroyImmediate(&view->object());
    }
}

// A phone may report a finger as moved when it has not; such a report is the
// same as none: a fling goes as far with it as without it.
TEST_F(ScrollPull, AMoveThatGoesNowhereLeavesTheFlingAlone) {
    float travelled[2] = {0, 0};
    for (const bool stillReport : {false, true}) {
        SCOPED_TRACE(stillReport ? "with a still report" : "without");
        Build(false, ScrollRect::MovementType::Unrestricted);
        scroll->inertia = true;
        const float start = content->GetScreenRect().y;
        glm::vec2 p{624, 1200};
        Down(0, p);
        for (int i = 0; i < 4; ++i)
            MoveTo(0, p += glm::vec2(0, 60));
        if (stillReport) MoveTo(0, p);
        Up(0);
        for (int i = 0; i < 30; ++i)
            Frame();
        travelled[stillReport ? 1 : 0] = content->GetScreenRect().y - start;
        scene().DestroyImmediate(&view->object());
    }
    EXPECT_GT(travelled[0], 400.0f) << "it flew on past the finger's 240";
    EXPECT_NEAR(travelled[1], travelled[0], 0.5f);
}

// -------------------------------------------------------------------- text

class TextLayout : public UiFixture {
protected:
    Text* Make(glm::vec2 size, TextAnchor anchor, float fontSize = 60) {
        RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
        Text* t = rt->object().AddComponent<Text>();
        t->fontSize = fontSize;
        t->alignment = anchor;
        return t;
    }
    std::vector<glm::vec2> Glyphs() {
        UiDrawList list;
        ui().BuildDrawList(list);
        std::vector<glm::vec2> out;
        for (const auto& v : list.vertices)
            out.push_back(v.position);
        return out;
    }
};

// Trailing spaces take no room: aligned text draws where it would without them.
TEST_F(TextLayout, TrailingSpacesDoNotMoveAlignedText) {
    struct Case {
        const char* text;
        const char* same; // draws exactly as this
        float width;      // of the box
    };
    const Case cases[] = {
        {"Wood   ", "Wood", 800},
        {"Wood  \nStone ", "Wood\nStone", 800},
        {"Wood     Stone", "Wood\nStone", 260}, // wraps at the spaces
    };
    for (TextAnchor a : {TextAnchor::MiddleCenter, TextAnchor::UpperRight, TextAnchor::LowerCenter}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " aligned " + std::to_string(static_cast<int>(a)));
            Text* t = Make({c.width, 400}, a);
            t->SetText(c.same);
            const auto want = Glyphs();
            t->SetText(c.text);
            const auto got = Glyphs();
            ASSERT_EQ(got.size(), want.size());
            ASSERT_FALSE(got.empty());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].x, want[i].x, 0.01f) << i;
                EXPECT_NEAR(got[i].y, want[i].y, 0.01f) << i;
            }
            scene().DestroyImmediate(&t->object());
        }
    }
}

// Best fit sizes by what shows: trailing spaces do not shrink it further.
TEST_F(TextLayout, BestFitIgnoresTrailingSpaces) {
    Text* t = Make({300, 200}, TextAnchor::MiddleCenter, 200);
    t->wrap = false;
    t->bestFit = true;
    t->minSize = 10;
    t->SetText("Harvest");
    Glyphs();
    const float plain = t->resolvedFontSize();
    EXPECT_LT(plain, 200);
    t->SetText("Harvest    ");
    Glyphs();
    EXPECT_EQ(t->resolvedFontSize(), plain);
}

} // namespace
} // namespace th::test
