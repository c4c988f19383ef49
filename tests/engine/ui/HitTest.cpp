#include "UiFixture.h"

namespace th::test {

class UiHit : public UiFixture {};

TEST_F(UiHit, HitRectangleMatchesTheDrawnQuad) {
    // Scaled, rotated-free but nested and offset, at a non-reference size.
    Screen::SetSize(1080, 1920);
    RectTransform* panel = Node("Panel", nullptr, {0, 0}, {1, 0}, {0, 400}, {-200, 600}, {0.5f, 0});
    panel->transform().SetLocalScale({0.8f, 0.8f, 1});
    Image* img = Box("Img", &panel->object(), {120, 80}, {300, 150});
    panel->object().AddComponent<Image>()->raycastTarget = false;
    img->SetColor(Color(1, 0, 0, 1));
    UiDrawList list;
    ui().BuildDrawList(list);
    // The last quad is the image's.
    ASSERT_GE(list.vertices.size(), 8u);
    const UiRect drawn = VertexBounds(list, list.vertices.size() - 4, 4);
    EXPECT_GT(drawn.width, 10);
    const float e = 1.0f;
    const glm::vec2 inside[] = {drawn.min() + glm::vec2(e),
                                drawn.max() - glm::vec2(e),
                                {drawn.x + e, drawn.y + drawn.height - e},
                                drawn.center()};
    for (glm::vec2 p : inside) {
        auto hits = HitObjects(p);
        ASSERT_EQ(hits.size(), 1u) << p.x << "," << p.y;
        EXPECT_EQ(hits[0], &img->object());
    }
    const glm::vec2 outside[] = {drawn.min() - glm::vec2(e),
                                 drawn.max() + glm::vec2(e),
                                 {drawn.center().x, drawn.y - e},
                                 {drawn.x + drawn.width + e, drawn.center().y}};
    for (glm::vec2 p : outside)
        EXPECT_TRUE(HitObjects(p).empty()) << p.x << "," << p.y;
    // The draw rectangle is the RectTransform's screen rectangle.
    const UiRect r = img->rectTransform()->GetScreenRect();
    EXPECT_NEAR(drawn.x, r.x, 0.01f);
    EXPECT_NEAR(drawn.width, r.width, 0.01f);
}

TEST_F(UiHit, RotatedWidgetHitsItsTurnedShape) {
    Image* img = Box("Bar", nullptr, {0, 0}, {600, 60});
    img->transform().SetLocalEulerAngles({0, 0, 90}); // now tall and thin
    EXPECT_EQ(HitObjects({624, 1344 + 250}).size(), 1u);
    EXPECT_TRUE(HitObjects({624 + 250, 1344}).empty());
}

TEST_F(UiHit, NearestFirstAcrossSiblingsChildrenAndCanvases) {
    Image* back = Box("Back", nullptr, {0, 0}, {800, 800});
    Image* child = Box("Child", &back->object(), {0, 0}, {200, 200});
    Image* front = Box("Front", nullptr, {50, 0}, {400, 400}); // later sibling: in front of Back and its child
    // A second root canvas with a higher sorting order, created first.
    SceneObject* topObj = scene().CreateObject("Top");
    auto* top = topObj->AddComponent<Canvas>();
    top->sortingOrder = 5;
    Image* popup = Box("Popup", topObj, {0, 0}, {100, 100});
    // A nested canvas that overrides sorting to go below everything.
    SceneObject* lowObj = scene().CreateObject("Low", &back->object());
    lowObj->AddComponent<RectTransform>()->SetSizeDelta({1000, 1000});
    auto* low = lowObj->AddComponent<Canvas>();
    low->overrideSorting = true;
    low->sortingOrder = -1;
    Image* under = Box("Under", lowObj, {0, 0}, {50, 50});

    const auto hits = HitObjects({624, 1344});
    const std::vector<SceneObject*> want = {&popup->object(), &front->object(), &child->object(), &back->object(),
                                            &under->object()};
    EXPECT_EQ(hits, want);
    // Raising the low canvas above the top one brings it to the front.
    low->sortingOrder = 9;
    EXPECT_EQ(HitObjects({624, 1344}).front(), &under->object());
    // Later sibling order decides within a parent.
    front->transform().SetAsFirstSibling();
    const std::vector<SceneObject*> reordered = {&child->object(), &back->object(), &front->object()};
    EXPECT_EQ(HitObjects({624 + 80, 1344}), reordered);
}

TEST_F(UiHit, OnlyActiveEnabledTargetsThatBlock) {
    Image* a = Box("A", nullptr, {0, 0}, {100, 100});
    const glm::vec2 p{624, 1344};
    EXPECT_EQ(HitObjects(p).size(), 1u);
    a->raycastTarget = false;
    EXPECT_TRUE(HitObjects(p).empty());
    a->raycastTarget = true;
    a->SetEnabled(false);
    EXPECT_TRUE(HitObjects(p).empty());
    a->SetEnabled(true);
    a->object().SetActive(false);
    EXPECT_TRUE(HitObjects(p).empty());
    a->object().SetActive(true);
    auto* group = canvasObject->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_TRUE(HitObjects(p).empty());
    group->blocksRaycasts = true;
    canvas->SetEnabled(false);
    EXPECT_TRUE(HitObjects(p).empty());
}

TEST_F(UiHit, ClippingExcludesHiddenParts) {
    RectTransform* view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    view->object().AddComponent<RectMask>();
    Image* wide = Box("Wide", &view->object(), {0, 0}, {1000, 100});
    EXPECT_EQ(HitObjects({624 + 150, 1344}).size(), 1u);
    EXPECT_TRUE(HitObjects({624 + 300, 1344}).empty()); // drawn beyond the mask: hidden, not hit
    // Nested masks intersect.
    RectTransform* inner = Node("Inner", &view->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {150, 0}, {200, 200});
    inner->object().AddComponent<RectMask>();
    wide->transform().SetParent(&inner->transform(), false);
    EXPECT_TRUE(HitObjects({624 - 100, 1344}).empty());
    EXPECT_EQ(HitObjects({624 + 150, 1344}).size(), 1u);
    EXPECT_TRUE(HitObjects({624 + 220, 1344}).empty());
    // The draw list clips to the same rectangle.
    UiDrawList list;
    ui().BuildDrawList(list);
    ASSERT_FALSE(list.batches.empty());
    EXPECT_EQ(list.batches.back().clip, glm::ivec4(624 + 50, 1344 - 100, 150, 200));
}

TEST_F(UiHit, ButtonClicksOnlyWhenReleasedOverItAndInteractable) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    const glm::vec2 c{624, 1344};

    Tap(c);
    EXPECT_EQ(clicks, 1);

    // Down on it, slide off, release: no click; the press look goes with the finger.
    Down(0, c);
    EXPECT_TRUE(b->isPressed());
    MoveTo(0, c + glm::vec2(400, 0));
    EXPECT_FALSE(b->isPressed());
    Up(0);
    EXPECT_EQ(clicks, 1);

    // Down elsewhere, slide onto it, release: not its touch.
    Down(0, c + glm::vec2(0, 600));
    MoveTo(0, c);
    Up(0);
    EXPECT_EQ(clicks, 1);

    // Not interactable: no click, directly or through a group.
    b->SetInteractable(false);
    Tap(c);
    EXPECT_EQ(clicks, 1);
    b->SetInteractable(true);
    canvasObject->AddComponent<CanvasGroup>()->interactable = false;
    Tap(c);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiHit, ButtonCoveredByAPanelGetsNothing) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    Box("Cover", nullptr, {0, 0}, {800, 800});
    Tap({624, 1344});
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiHit, TouchesOnInteractableWidgetsAreClaimed) {
    MakeButton("B", nullptr, {0, 0}, {400, 160});
    Box("Decor", nullptr, {0, 600}, {400, 160});
    Input::TouchDown(1, {624, 1344});
    Input::TouchDown(2, {624, 1944});
    Input::TouchDown(3, {100, 100});
    Frame();
    EXPECT_TRUE(Input::IsClaimed(1));
    EXPECT_FALSE(Input::IsClaimed(2)); // a plain image is not interactable
    EXPECT_FALSE(Input::IsClaimed(3));
    // The claim lasts while the finger is down, on or off the button.
    MoveTo(1, {1200, 100});
    EXPECT_TRUE(Input::IsClaimed(1));
}

TEST_F(UiHit, PressLookTintsAndShrinks) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    auto* img = b->GetComponent<Image>();
    Down(0, {624, 1344});
    // An ease: part of the way in the first frame, then steadily closer, never past.
    EXPECT_GT(b->visualScale(), b->pressedScale + 0.02f);
    for (int i = 0; i < 20; ++i) {
        const float before = b->visualScale();
        Frame();
        EXPECT_LE(b->visualScale(), before);
        EXPECT_GE(b->visualScale(), b->pressedScale);
    }
    EXPECT_EQ(img->stateTint(), b->pressedColor);
    EXPECT_NEAR(b->visualScale(), b->pressedScale, 1e-3f);
    UiDrawList list;
    ui().BuildDrawList(list);
    EXPECT_NEAR(VertexBounds(list).width, 400 * b->pressedScale, 0.5f);
    EXPECT_NEAR(VertexBounds(list).center().x, 624, 0.01f);
    Up(0);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(img->stateTint(), b->normalColor);
    EXPECT_EQ(b->visualScale(), 1.0f);
}

TEST_F(UiHit, ClickHandlerMayDestroyTheButton) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    b->onClick.AddListener([&] { scene().Destroy(&b->object()); });
    Tap({624, 1344});
    EXPECT_EQ(scene().Find("Canvas/B"), nullptr);
    Tap({624, 1344}); // nothing left to press
}

} // namespace th::test
