// Edges of widget rules: values out of range, a turned or mirrored mask, a
// canvas whose reference size is missing.
#include "UiFixture.h"
#include <functional>

#include "engine/ui/ScrollRect.h"

namespace th::test {

class WidgetEdges : public UiFixture {};

TEST_F(WidgetEdges, AScrollbarValueStaysBetweenTheEnds) {
    RectTransform* rt = Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 60});
    auto* bar = rt->object().AddComponent<Scrollbar>();
    RectTransform* handle = Node("Handle", &rt->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    bar->handleRect = handle;
    bar->SetSize(0.25f);
    struct Case {
        float set, want;
        bool notify;
    };
    const Case cases[] = {{1.5f, 1, true}, {-0.5f, 0, true}, {7, 1, false}, {-7, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        bar->SetValueWithoutNotify(0.5f);
        if (c.notify)
            bar->SetValue(c.set);
        else
            bar->SetValueWithoutNotify(c.set);
        EXPECT_EQ(bar->value(), c.want);
        // The handle stays inside the bar.
        const UiRect h = handle->GetScreenRect();
        EXPECT_NEAR(h.x, 624 - 300 + c.want * 450, 0.01f);
        EXPECT_NEAR(h.width, 150, 0.01f);
    }
}

// A mask's clip is the screen box around its rectangle however it is turned.
TEST_F(WidgetEdges, ATurnedOrMirroredMaskClipsToItsScreenBox) {
    struct Case {
        const char* name;
        float degrees;
        glm::vec3 scale;
        glm::ivec4 clip; // x, y, width, height
    };
    const Case cases[] = {
        {"upright", 0, {1, 1, 1}, {624 - 150, 1344 - 50, 300, 100}},
        {"quarter turn", 90, {1, 1, 1}, {624 - 50, 1344 - 150, 100, 300}},
        {"half turn", 180, {1, 1, 1}, {624 - 150, 1344 - 50, 300, 100}},
        {"mirrored", 0, {-1, -1, 1}, {624 - 150, 1344 - 50, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* mask = Node("Mask", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
        mask->transform().SetLocalEulerAngles({0, 0, c.degrees});
        mask->transform().SetLocalScale(c.scale);
        mask->object().AddComponent<RectMask>();
        Box("Inside", &mask->object(), {0, 0}, {50, 50});
        UiDrawList list;
        ui().BuildDrawList(list);
        ASSERT_EQ(list.batches.size(), 1u);
        const glm::ivec4 clip = list.batches[0].clip;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(clip[i], c.clip[i], 1) << i;
        // The widget's own screen rect is the same box.
        const UiRect r = mask->GetScreenRect();
        EXPECT_NEAR(r.x, c.clip.x, 0.01f);
        EXPECT_NEAR(r.y, c.clip.y, 0.01f);
        EXPECT_NEAR(r.width, c.clip.z, 0.01f);
        EXPECT_NEAR(r.height, c.clip.w, 0.01f);
        scene().DestroyImmediate(&mask->object());
    }
}

TEST_F(WidgetEdges, AMissingReferenceSizeFallsBackToTheConstantScale) {
    using SM = Canvas::ScaleMode;
    using MM = Canvas::ScreenMatchMode;
    struct Case {
        SM mode;
        MM match;
        glm::vec2 reference;
        float constant, want;
    };
    const glm::vec2 screen{624, 1344};
    const Case cases[] = {
        {SM::ScaleWithScreenSize, MM::Expand, {0, 2688}, 2, 2},
        {SM::ScaleWithScreenSize, MM::Shrink, {1248, 0}, 3, 3},
        {SM::ScaleWithScreenSize, MM::Expand, {-1248, 2688}, 0, 1},
        {SM::ConstantPixelSize, MM::Shrink, {1248, 2688}, -1, 1},
        {SM::ScaleWithScreenSize, MM::Expand, {2496, 2688}, 1, 0.5f},
        {SM::ScaleWithScreenSize, MM::Shrink, {2496, 2688}, 1, 0.25f},
        {SM::ScaleWithScreenSize, MM::MatchWidthOrHeight, {2496, 2688}, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reference.x << "x" << c.reference.y << " constant " << c.constant);
        const float t = c.match == MM::MatchWidthOrHeight ? 1.0f : 0.5f;
        EXPECT_NEAR(Canvas::ComputeScale(c.mode, c.match, c.reference, screen, t, c.constant), c.want, 1e-5f);
    }
}

// Kerned pairs (A and V tuck together) count when wrapping: a line just as
// wide as its kerned text stays one line.
TEST_F(WidgetEdges, WrappingMeasuresWithKerning) {
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 60;
    text->wrap = true;
    text->SetText("AVAVAVAV");
    const float kerned = text->MeasureWidth(text->text(), 60);
    ASSERT_LT(kerned + 10, 4 * (text->MeasureWidth("A", 60) + text->MeasureWidth("V", 60)));
    struct Case {
        float width;
        int lines;
    };
    // Half as wide: each line is "AVAV", kerned on the line after the break too.
    const float half = text->MeasureWidth("AVAV", 60);
    for (const Case& c : {Case{kerned + 1, 1}, Case{kerned - 1, 2}, Case{half + 0.5f, 2}, Case{half - 0.5f, 3}}) {
        SCOPED_TRACE(c.width);
        rt->SetSizeDelta({c.width, 400});
        text->Rebuild(rt->rect(), 1);
        EXPECT_EQ(text->lineCount(), c.lines);
    }
}

// A widget shown again sits where its anchors say at once, even when its
// parent was resized while it was hidden (layout skips hidden widgets).
TEST_F(WidgetEdges, AWidgetShownAgainIsPlacedBeforeTheNextFrame) {
    RectTransform* panel = Node("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    RectTransform* badge = Node("Badge", &panel->object(), {1, 1}, {1, 1}, {0, 0}, {50, 50});
    Frame();
    badge->object().SetActive(false);
    panel->SetSizeDelta({800, 400});
    Frame();
    badge->object().SetActive(true);
    EXPECT_NEAR(badge->transform().position().x, 624 + 400, 0.01f);
    EXPECT_NEAR(badge->transform().position().y, 1344 + 200, 0.01f);
}

// Every setter places the widget at once: its transform is where the next
// layout would put it, with no frame in between.
TEST_F(WidgetEdges, EverySetterPlacesTheWidgetAtOnce) {
    struct Case {
        const char* name;
        std::function<void(RectTransform&)> set;
        bool moves = true; // the size alone leaves the pivot where it was
    };
    const Case cases[] = {
        {"anchor min",
         [](RectTransform& r) {
             r.SetAnchorMin({0, 0});
         }},
        {"anchor max",
         [](RectTransform& r) {
             r.SetAnchorMax({1, 1});
         }},
        {"anchors",
         [](RectTransform& r) {
             r.SetAnchors({0, 0}, {0, 0});
         }},
        {"pivot",
         [](RectTransform& r) {
             r.SetPivot({0, 0});
         }},
        {"size delta",
         [](RectTransform& r) {
             r.SetSizeDelta({10, 10});
         },
         false},
        {"anchored position",
         [](RectTransform& r) {
             r.SetAnchoredPosition({30, 40});
         }},
        {"offset min",
         [](RectTransform& r) {
             r.SetOffsetMin({-100, -60});
         }},
        {"offset max",
         [](RectTransform& r) {
             r.SetOffsetMax({100, 60});
         }},
        {"size",
         [](RectTransform& r) {
             r.SetSize({300, 20});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* panel = Node("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
        RectTransform* w = Node("W", &panel->object(), {0.25f, 0.5f}, {0.75f, 0.5f}, {0, 0}, {0, 50});
        const glm::vec3 before = w->transform().position();
        c.set(*w);
        const glm::vec3 now = w->transform().position();
        w->GetScreenRect(); // lays it out
        EXPECT_EQ(now, w->transform().position());
        EXPECT_EQ(now != before, c.moves);
        scene().DestroyImmediate(&panel->object());
    }
}

// A framed progress bar (a bordered sprite, filled) covers exactly the filled
// part, down to a sliver under one unit at the very start.
TEST_F(WidgetEdges, AFramedBarCoversItsFilledPartDownToASliver) {
    Texture tex(64, 64);
    Sprite sprite;
    sprite.texture = &tex;
    sprite.rect = {0, 0, 64, 64};
    sprite.border = {20, 20, 20, 20};
    Image* img = Box("Bar", nullptr, {0, 0}, {600, 60});
    img->SetSprite(&sprite);
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Horizontal;
    for (float amount : {0.001f, 0.02f, 0.5f, 1.0f}) {
        SCOPED_TRACE(amount);
        img->SetFillAmount(amount);
        UiDrawList list;
        ui().BuildDrawList(list);
        EXPECT_NEAR(TriangleArea(list), 600 * amount * 60, 0.05f);
        EXPECT_NEAR(VertexBounds(list).x, 624 - 300, 1e-3f);
    }
}

// A RectTransform added to an object that was already moved places it by
// its own fields; the old local position is not added on top.
TEST_F(WidgetEdges, ARectTransformAddedToAMovedObjectPlacesItByItsOwnFields) {
    SceneObject* o = scene().CreateObject("Moved", canvasObject);
    o->transform().SetLocalPosition({100, 50, 0});
    auto* rt = o->AddComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(0, 0));
    Frame();
    EXPECT_NEAR(rt->GetScreenRect().center().x, 624, 0.01f);
    EXPECT_NEAR(rt->GetScreenRect().center().y, 1344, 0.01f);
}

// A screen canvas covers the screen upright at its scale whatever its
// transform was given (a file, a tween): it is placed, not placeable.
TEST_F(WidgetEdges, AScreenCanvasIsPlacedUprightWhateverItsTransformSays) {
    Box("Panel", nullptr, {0, 0}, {200, 100});
    canvasObject->transform().SetLocalEulerAngles({0, 0, 30});
    canvasObject->transform().SetLocalScale({3, 3, 3});
    canvasObject->transform().SetLocalPosition({5, 5, 5});
    Frame();
    UiDrawList list;
    ui().BuildDrawList(list);
    const UiRect r = VertexBounds(list);
    EXPECT_NEAR(r.x, 624 - 100, 0.01f);
    EXPECT_NEAR(r.y, 1344 - 50, 0.01f);
    EXPECT_NEAR(r.width, 200, 0.01f);
    EXPECT_NEAR(r.height, 100, 0.01f);
}

} // namespace th::test
