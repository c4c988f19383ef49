/*
 * Drives the scroll view, toggle, position constraint, widget locator, world-space canvas and
 * scene loader through a real scene and checks the result on screen. The expected numbers assume a
 * 1248 x 2688 screen with y pointing up, so its centre is (624, 1344). UiScroll builds one paged
 * view whose content and scrollbar drive each other: tests set the bar or drag a finger, then read
 * both sides back. UiWidgets tests build what they need themselves. Touches go through Down,
 * MoveTo and Up, and Frame lets time-based behaviour such as inertia, springing and constraints
 * advance.
 */
#include <filesystem>
#include <fstream>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/input/WidgetLocator.h"
#include "engine/ui/PositionConstraint.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {

// A 600 x 400 scroll view at the screen centre over three 600-wide pages,
// with a horizontal scrollbar under it.
class UiScroll : public UiFixture {
protected:
    // The base SetUp runs first because Node and scene() build on what it prepares. The view spans
    // x 324 to 924 on screen.
    void SetUp() override {
        UiFixture::SetUp();
        view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        view->object().AddComponent<RectMask>();
        view->object().AddComponent<Image>()->SetColor({0, 0, 0, 0.2f});
        scroll = view->object().AddComponent<ScrollRect>();
        // Anchored and pivoted at the view's left edge, so moving the content moves its left edge
        // by the same amount. It is 1800 wide in a 600 view, which leaves 1200 of travel.
        content = Node("Content", &view->object(), {0, 0}, {0, 1}, {0, 0}, {1800, 0}, {0, 0.5f});
        for (int i = 0; i < 3; ++i) {
            // Pages start at 0, 600 and 1200 from the content's left edge and stretch to its
            // height, so a scroll value of 0, 0.5 or 1 shows exactly one of them.
            RectTransform* page = Node(("Page" + std::to_string(i)).c_str(), &content->object(), {0, 0}, {0, 1},
                                       {600.0f * i, 0}, {600, 0}, {0, 0.5f});
            pages.push_back(page->object().AddComponent<Image>());
        }
        scroll->SetContent(content);
        // Centred 260 below the view's centre. The view reaches down 200 and the bar up 20, so a
        // gap of 40 keeps touches on one off the other.
        RectTransform* barRt = Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -260}, {600, 40});
        bar = barRt->object().AddComponent<Scrollbar>();
        handle = Node("Handle", &barRt->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        bar->handleRect = handle;
        scroll->SetHorizontalScrollbar(bar);
        // With inertia off and movement clamped, the content stays where a drag or a bar value
        // puts it, so positions can be compared exactly. Tests of coasting or springing switch
        // these back.
        scroll->inertia = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;
    }
    // Screen x of the content's left edge: 324 at value 0, falling to -876 at value 1.
    float ContentLeft() { return content->GetScreenRect().x; }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    RectTransform* handle = nullptr;
    ScrollRect* scroll = nullptr;
    Scrollbar* bar = nullptr;
    std::vector<Image*> pages;
};

TEST_F(UiScroll, ScrollbarValueMovesTheContentByPage) {
    const float viewLeft = 624 - 300;
    struct Case {
        float value;
        // The order goes from one end to the other and then back to the middle, so the content has
        // to move both ways.
        int page;
    } cases[] = {{0, 0}, {1, 2}, {0.5f, 1}};
    for (const Case& c : cases) {
        bar->SetValue(c.value);
        SCOPED_TRACE(c.value);
        // Value 0.5 is half of the 1200 of travel: 324 - 600 = -276, which puts page 1 in view.
        EXPECT_NEAR(ContentLeft(), viewLeft - 600.0f * c.page, 0.01f);
        EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.value, 1e-4f);
        // Only the page in view is hit at the view's centre.
        const auto hits = HitObjects({624, 1344});
        // Stops here on an empty list, since front() on it would be undefined.
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.front(), &pages[static_cast<std::size_t>(c.page)]->object());
    }
    // The handle is a third of the bar and sits at the end.
    bar->SetValue(1);
    // The bar's size is the visible share of the content, 600 / 1800, set by the scroll view and
    // not by the test.
    EXPECT_NEAR(bar->size(), 1.0f / 3, 1e-4f);
    const UiRect h = handle->GetScreenRect();
    EXPECT_NEAR(h.width, 200, 0.01f);
    // A 200 wide handle in a 600 bar has 400 to travel, so at value 1 its left edge is at 724.
    EXPECT_NEAR(h.x, 624 - 300 + 400, 0.01f);
}

TEST_F(UiScroll, DraggingTheContentMovesTheValue) {
    Frame();
    Down(0, {700, 1344});
    // The finger is claimed at the press itself, before any travel shows whether it will be a tap
    // or a drag.
    EXPECT_TRUE(Input::IsClaimed(0));
    MoveTo(0, {400, 1344}); // 300 to the left: a quarter of the 1200 of travel
    Up(0);
    Frame();
    // The content follows the finger one to one: 300 of drag takes its left edge from 324 to 24,
    // and 300 / 1200 gives the value 0.25.
    EXPECT_NEAR(ContentLeft(), 324 - 300, 0.01f);
    EXPECT_NEAR(bar->value(), 0.25f, 1e-4f);
    // Clamped at the end.
    Down(0, {900, 1344});
    MoveTo(0, {100, 1344});
    // The finger travels 2900 in all against 900 left, and ends outside the screen. The value must
    // still stop at 1.
    MoveTo(0, {-2000, 1344});
    Up(0);
    Frame();
    EXPECT_NEAR(bar->value(), 1.0f, 1e-4f);
    EXPECT_NEAR(ContentLeft(), 324 - 1200, 0.01f);
}

TEST_F(UiScroll, ADragOverAButtonScrollsAndDoesNotClick) {
    // Page 0 covers x 324 to 924 at value 0, so the press at 700 lands on this button as well as
    // on the scroll view above it in the hierarchy.
    auto* b = pages[0]->object().AddComponent<Button>();
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    Frame();
    Down(0, {700, 1344});
    EXPECT_TRUE(b->isPressed());
    MoveTo(0, {500, 1344});
    // Once the travel counts as a drag the scroll view takes over and the button drops its press,
    // which is why the release below gives no click.
    EXPECT_FALSE(b->isPressed());
    Up(0);
    EXPECT_EQ(clicks, 0);
    // A drag of 200 out of 1200 is about 0.17. The looser bound proves that it scrolled without
    // fixing the exact amount.
    EXPECT_GT(bar->value(), 0.1f);
    // A tap without travel still clicks.
    bar->SetValue(0);
    Tap({700, 1344});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiScroll, ElasticEdgeSpringsBack) {
    // Inertia stays off from SetUp, so the way back comes from the elastic edge and not from
    // coasting.
    scroll->movementType = ScrollRect::MovementType::Elastic;
    Frame();
    Down(0, {500, 1344});
    MoveTo(0, {800, 1344}); // pull past the first page
    // Checked as a direction only, because an elastic edge need not follow the finger one to one
    // beyond its limit.
    EXPECT_GT(ContentLeft(), 324.0f);
    Up(0);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(ContentLeft(), 324, 0.5f);
    EXPECT_NEAR(bar->value(), 0, 1e-3f);
}

// A flick on a clamped view coasts to the end and stops there.
TEST_F(UiScroll, AFlickOnAClampedViewStopsAtTheEnd) {
    scroll->inertia = true;
    // At 0.9 the content has moved 1080 and has 120 left.
    bar->SetValue(0.9f);
    Frame();
    Down(0, {800, 1344});
    // The two moves cover 200, more than the 120 left, so the end is reached with the finger still
    // moving. Release must not carry the content beyond it.
    MoveTo(0, {700, 1344});
    MoveTo(0, {600, 1344});
    Up(0);
    for (int i = 0; i < 120; ++i) {
        Frame();
        // Checked on each frame because an overshoot that is corrected later would not show in the
        // final position.
        ASSERT_GE(ContentLeft(), 324 - 1200 - 0.01f) << "frame " << i;
    }
    EXPECT_NEAR(ContentLeft(), 324 - 1200, 0.01f);
    EXPECT_NEAR(bar->value(), 1, 1e-4f);
}

TEST_F(UiScroll, InertiaCarriesOnAfterRelease) {
    scroll->inertia = true;
    Frame();
    Down(0, {700, 1344});
    MoveTo(0, {650, 1344});
    MoveTo(0, {600, 1344});
    Up(0);
    const float atRelease = ContentLeft();
    for (int i = 0; i < 10; ++i)
        Frame();
    // The drag itself ends at atRelease, so movement beyond that can come only from inertia.
    EXPECT_LT(ContentLeft(), atRelease - 1);
    for (int i = 0; i < 600; ++i)
        Frame();
    // Compared exactly: the velocity has to be brought to zero, as one that merely kept shrinking
    // would still leave a remainder.
    EXPECT_EQ(scroll->velocity(), glm::vec2(0));
}

// Adds nothing to the base fixture; it gives the tests of single widgets their own suite name.
class UiWidgets : public UiFixture {};

TEST_F(UiWidgets, ToggleReportsEveryFlip) {
    Image* bg = Box("Switch", nullptr, {0, 0}, {200, 100});
    auto* toggle = bg->object().AddComponent<Toggle>();
    Image* check = Box("Check", &bg->object(), {0, 0}, {60, 60});
    // The check lies over the switch's centre, where the taps land, so it is taken out of hit
    // testing.
    check->raycastTarget = false;
    toggle->graphic = check;
    toggle->background = bg;
    std::vector<bool> reports;
    toggle->onValueChanged.AddListener([&](bool on) { reports.push_back(on); });
    // Starts the toggle on without a report, so the first tap turns it off and the first entry in
    // reports is false.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->enabled());
    Tap({624, 1344});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->enabled());
    EXPECT_EQ(bg->color(), toggle->offColor);
    Tap({624, 1344});
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    toggle->SetIsOn(true); // no change, no report
    // Really changes the state, unlike the line above, yet must stay silent; it also leaves the
    // toggle off for the next check.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(reports.size(), 2u);
    // The toggle is off here, so a tap that got through would turn it on and add a third report.
    toggle->SetInteractable(false);
    Tap({624, 1344});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(UiWidgets, PositionConstraintFollowsWithOffset) {
    SceneObject* ghost = scene().CreateObject("Ghost");
    SceneObject* panel = scene().CreateObject("Panel");
    auto* c = panel->AddComponent<PositionConstraint>();
    c->source = ghost;
    c->translationOffset = {0, 3, 0};
    ghost->transform().SetPosition({5, 0, -2});
    Frame();
    // Source plus offset: (5, 0, -2) + (0, 3, 0). The constraint is applied during Frame, so the
    // source has to move before it.
    EXPECT_EQ(panel->transform().position(), glm::vec3(5, 3, -2));
    ghost->transform().SetPosition({7, 1, 0});
    c->translationOffset = {1, 2, 0};
    Frame();
    EXPECT_EQ(panel->transform().position(), glm::vec3(8, 3, 0));
    // Switched off, the panel keeps its last position. Had it still followed, it would now be at
    // (1, 2, 0).
    c->constraintActive = false;
    ghost->transform().SetPosition({0, 0, 0});
    Frame();
    EXPECT_EQ(panel->transform().position(), glm::vec3(8, 3, 0));
}

TEST_F(UiWidgets, LocatorGivesTheCentreOrWhyNot) {
    Button* b = MakeButton("Play", nullptr, {100, -400}, {400, 160});
    std::string why;
    auto at = WidgetLocator::Find(b->object(), why);
    ASSERT_TRUE(at.has_value()) << why;
    // The screen centre plus the anchored position: 624 + 100 and 1344 - 400.
    EXPECT_EQ(*at, glm::vec2(724, 944));
    // The located point is where a tap clicks it.
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    Tap(*at);
    EXPECT_EQ(clicks, 1);

    SceneObject* plain = scene().CreateObject("Plain", canvasObject);
    RectTransform* bare = Node("Bare", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {-300, 300}, {100, 100});
    // Starts 800 above the button, clear of it. The "covered" case moves it to the button's
    // centre, where its 400 x 400 hides the whole 400 x 160.
    Image* cover = Box("Cover", nullptr, {100, 400}, {400, 400});
    Image* label = Box("Label", nullptr, {-300, 0}, {100, 100});
    // A button on a canvas nested in the first: the outer one decides how it is shown.
    RectTransform* inner = Node("Inner", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    inner->object().AddComponent<Canvas>();
    Button* deep = MakeButton("Deep", &inner->object(), {-300, -800}, {200, 100});
    // Shows that the nested button can be found first, so its failure in the table comes from the
    // outer canvas's render mode.
    ASSERT_TRUE(WidgetLocator::Find(deep->object(), why).has_value()) << why;
    // Each case makes a target unfindable with set, expects a reason containing fragment, and puts
    // things back with undo. The cases share one scene, so an undo that missed something would
    // disturb the ones after it.
    struct Case {
        const char* what;
        std::function<void()> set, undo;
        SceneObject* target;
        const char* fragment;
    } cases[] = {
        {"inactive", [&] { b->object().SetActive(false); }, [&] { b->object().SetActive(true); }, &b->object(),
         "inactive"},
        {"not a widget", [] {}, [] {}, plain, "not a widget"},
        {"a bare rectangle", [] {}, [] {}, &bare->object(), "not a widget"},
        {"off-screen",
         [&] {
             // 2000 right of the centre puts the button's left edge at 2424, well beyond the 1248
             // wide screen.
             b->GetComponent<RectTransform>()->SetAnchoredPosition({2000, 0});
         },
         [&] {
             b->GetComponent<RectTransform>()->SetAnchoredPosition({100, -400});
         },
         &b->object(), "off-screen"},
        {"transparent", [&] { b->GetComponent<Image>()->SetAlpha(0); }, [&] { b->GetComponent<Image>()->SetAlpha(1); },
         &b->object(), "transparent"},
        {"faded group", [&] { canvasObject->AddComponent<CanvasGroup>()->alpha = 0; },
         [&] { scene().DestroyImmediate(canvasObject->GetComponent<CanvasGroup>()); }, &b->object(), "transparent"},
        {"covered",
         [&] {
             cover->rectTransform()->SetAnchoredPosition({100, -400});
         },
         [&] {
             cover->rectTransform()->SetAnchoredPosition({100, 400});
         },
         &b->object(), "covered by Canvas/Cover"},
        {"canvas off", [&] { canvas->SetEnabled(false); }, [&] { canvas->SetEnabled(true); }, &b->object(), "canvas"},
        {"world-space canvas", [&] { canvas->renderMode = Canvas::RenderMode::WorldSpace; },
         [&] { canvas->renderMode = Canvas::RenderMode::ScreenSpaceOverlay; }, &b->object(), "world-space"},
        {"nested in a world-space canvas", [&] { canvas->renderMode = Canvas::RenderMode::WorldSpace; },
         [&] { canvas->renderMode = Canvas::RenderMode::ScreenSpaceOverlay; }, &deep->object(), "world-space"},
        {"disabled picture", [&] { label->SetEnabled(false); }, [&] { label->SetEnabled(true); }, &label->object(),
         "Canvas/Label is disabled"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        // Cleared so that a reason left from an earlier search cannot satisfy the check below.
        why.clear();
        EXPECT_FALSE(WidgetLocator::Find(*c.target, why).has_value());
        EXPECT_NE(why.find(c.fragment), std::string::npos) << why;
        c.undo();
        // Finding the button again proves that undo worked and that the next case starts from a
        // visible one.
        if (c.target == &b->object()) {
            EXPECT_TRUE(WidgetLocator::Find(*c.target, why).has_value()) << why;
        }
    }
    // A button is found by its rect even with its picture switched off.
    b->GetComponent<Image>()->SetEnabled(false);
    // Unlike Label, which is just a picture and fails when that is disabled, the object still has
    // its Button.
    EXPECT_TRUE(WidgetLocator::Find(b->object(), why).has_value()) << why;
}

TEST_F(UiWidgets, WorldSpaceCanvasDrawsInCanvasUnitsWithItsModel) {
    SceneObject* site = scene().CreateObject("Site");
    site->transform().SetPosition({10, 0, 5});
    SceneObject* panel = scene().CreateObject("CostPanel", site);
    panel->transform().SetLocalPosition({0, 4, 0});
    // One canvas unit becomes 0.01 world units. With the site at (10, 0, 5) and the panel 4 above
    // it, the canvas centre is at (10, 4, 5).
    panel->transform().SetLocalScale(glm::vec3(0.01f));
    auto* wc = panel->AddComponent<Canvas>();
    wc->renderMode = Canvas::RenderMode::WorldSpace;
    panel->GetComponent<RectTransform>()->SetSizeDelta({300, 120});
    // Stretched over the 300 x 120 panel and 20 smaller each way, which gives 280 x 100 around the
    // centre.
    RectTransform* line = Node("Line", panel, {0, 0}, {1, 1}, {0, 0}, {-20, -20});
    line->object().AddComponent<Image>();
    Box("Screen", nullptr, {0, 0}, {100, 100});
    UiDrawList list;
    ui().BuildDrawList(list);
    // Must hold before batches[0] and batches[1] are read.
    ASSERT_EQ(list.batches.size(), 2u);
    const UiBatch& world = list.batches[0]; // world-space canvases come first
    EXPECT_TRUE(world.worldSpace);
    EXPECT_FALSE(list.batches[1].worldSpace);
    // The first four vertices are the line's quad, still in canvas units: x from -140 to 140. The
    // scale is left to the batch's model matrix.
    const UiRect r = VertexBounds(list, 0, 4);
    EXPECT_NEAR(r.x, -140, 1e-3f);
    EXPECT_NEAR(r.width, 280, 1e-3f);
    const glm::vec3 worldCorner(world.model * glm::vec4(r.x, r.y, 0, 1));
    // The corner (-140, -50) times 0.01 is (-1.4, -0.5), measured from the panel's centre at (10,
    // 4).
    EXPECT_NEAR(worldCorner.x, 10 - 1.4f, 1e-4f);
    EXPECT_NEAR(worldCorner.y, 4 - 0.5f, 1e-4f);
    // World-space widgets are not hit by screen touches.
    EXPECT_EQ(HitObjects({10, 4}).size(), 0u);
}

TEST_F(UiWidgets, ScreenBuiltFromASceneFile) {
    const auto dir = std::filesystem::temp_directory_path() / "th_ui_scene_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "Home.json";
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before LoadScene reads it.
    std::ofstream(file) << R"({ "objects": [
      { "name": "Home", "components": [ { "type": "Canvas", "sortingOrder": 1 } ],
        "children": [
          { "name": "Title", "components": [
              { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                "anchoredPosition": [0, -200], "sizeDelta": [-100, 180] },
              { "type": "Text", "text": "Timberholm", "fontSize": 130, "outlineSize": 8, "raycastTarget": false } ] },
          { "name": "Play", "components": [
              { "type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                "anchoredPosition": [0, 300], "sizeDelta": [460, 170] },
              { "type": "Image", "color": "#FFB238FF", "imageType": "Sliced" },
              { "type": "Button", "pressedScale": 0.9 } ] } ] } ] })";
    // Has to exist before the load to catch its messages: a load that succeeds but warns also
    // fails the test.
    LogCapture log;
    ASSERT_TRUE(LoadScene(scene(), file.string()));
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    SceneObject* play = scene().Find("Home/Play");
    ASSERT_NE(play, nullptr);
    auto* button = play->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(play->GetComponent<Image>()->type, Image::Type::Sliced);
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Frame();
    // Play is anchored and pivoted at its bottom edge, 300 up and 170 high, so its middle is at
    // 385.
    Tap({624, 300 + 85});
    EXPECT_EQ(clicks, 1);
    auto* title = scene().Find("Home/Title")->GetComponent<Text>();
    EXPECT_EQ(title->text(), "Timberholm");
    const UiRect t = title->rectTransform()->GetScreenRect();
    // Anchor and pivot are both at the top, so the offset of -200 places the top edge directly.
    EXPECT_NEAR(t.y + t.height, 2688 - 200, 0.01f);
    // The title stretches over the 1248 width, and its sizeDelta of -100 takes 100 off.
    EXPECT_NEAR(t.width, 1148, 0.01f);
    std::filesystem::remove_all(dir);
}

} // namespace th::test
