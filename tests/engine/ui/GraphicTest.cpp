/*
 * Builds small canvases, turns them into draw lists and checks the resulting vertices, colours and
 * batches for images and text. A test places a node through the fixture, changes its fields, then
 * calls Draw(), which walks the canvas anew; sizes worked out while drawing, such as the best-fit
 * font size, are read after that call. Expected values are worked out by hand from the rectangle,
 * so most checks need no reference picture. The last test draws the same canvas frame after frame
 * and counts allocations instead.
 */
#include "UiFixture.h"

namespace th::test {

class UiGraphic : public UiFixture {
protected:
    UiDrawList Draw() {
        UiDrawList list;
        ui().BuildDrawList(list);
        return list;
    }
};

// One image, 400 by 200 and centred on x = 624, is refilled for each case and measured by the area
// of its triangles.
TEST_F(UiGraphic, FillAmountGeometry) {
    Image* img = Box("Fill", nullptr, {0, 0}, {400, 200});
    img->type = Image::Type::Filled;
    const float full = 400 * 200;
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        // Zero means nothing may be drawn. A negative value means the exact area is not known: on
        // a rectangle that is not square, a sweep of 0.6 turns does not cover 0.6 of the area.
        // Quarters and halves do come out exact, by symmetry.
        float area;
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, 0, 0},    {Image::FillMethod::Horizontal, 0, 0.5f, full / 2},
        {Image::FillMethod::Horizontal, 1, 1, full}, {Image::FillMethod::Vertical, 0, 0.5f, full / 2},
        {Image::FillMethod::Radial360, 0, 0, 0},     {Image::FillMethod::Radial360, 0, 0.5f, full / 2},
        {Image::FillMethod::Radial360, 2, 1, full},  {Image::FillMethod::Radial360, 1, 0.25f, full / 4},
        {Image::FillMethod::Radial360, 0, 0.6f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + " origin " + std::to_string(c.origin) + " at " +
                     std::to_string(c.amount));
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->SetFillAmount(c.amount);
        const UiDrawList list = Draw();
        if (c.area == 0) {
            EXPECT_TRUE(list.indices.empty());
            // An empty list has no vertices to take bounds from.
            continue;
        }
        if (c.area > 0) {
            EXPECT_NEAR(TriangleArea(list), c.area, 1.0f);
        } else {
            EXPECT_GT(TriangleArea(list), full / 2); // counter-clockwise and more than half
        }
        // Never outside the rectangle.
        const UiRect b = VertexBounds(list);
        // The image spans 424 to 824. A radial wedge whose rim points were not cut at the edges
        // would stick out here.
        EXPECT_GE(b.x, 624 - 200 - 0.01f);
        EXPECT_LE(b.x + b.width, 624 + 200 + 0.01f);
    }
    // Horizontal from the left: the filled half is the left half, uv cut too.
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillOrigin = 0;
    img->SetFillAmount(0.5f);
    const UiDrawList list = Draw();
    const UiRect b = VertexBounds(list);
    EXPECT_NEAR(b.x, 424, 0.01f);
    EXPECT_NEAR(b.width, 200, 0.01f);
    // The largest u has to stop at 0.5 as well. At 1 the whole picture would be squeezed into the
    // filled half instead of being cut.
    float maxU = 0;
    for (const auto& v : list.vertices)
        maxU = std::max(maxU, v.uv.x);
    EXPECT_NEAR(maxU, 0.5f, 1e-5f);
    img->SetFillAmount(3); // clamped
    EXPECT_EQ(img->fillAmount(), 1.0f);
}

TEST_F(UiGraphic, SlicedKeepsCornersAtBorderSize) {
    Texture tex(64, 64);
    Sprite sprite;
    sprite.texture = &tex;
    sprite.rect = {0, 0, 64, 64};
    // Leaves a middle of 64 - 2 * 20 = 24 texels to stretch.
    sprite.border = {20, 20, 20, 20};
    Image* img = Box("Panel", nullptr, {0, 0}, {600, 300});
    img->SetSprite(&sprite);
    img->type = Image::Type::Sliced;
    UiDrawList list = Draw();
    // Three columns by three rows of quads with four vertices each, 36 in all. An assert, since
    // the lines below index into the list.
    ASSERT_EQ(list.vertices.size(), 9u * 4);
    // The first quad is the lower-left corner: 20 x 20 units, uv to the border.
    const UiRect corner = VertexBounds(list, 0, 4);
    EXPECT_NEAR(corner.width, 20, 1e-3f);
    EXPECT_NEAR(corner.height, 20, 1e-3f);
    // Vertex 2 is the corner opposite vertex 0, so its u is where the border ends: 20 / 64 =
    // 0.3125.
    EXPECT_NEAR(list.vertices[2].uv.x, 20.0f / 64, 1e-5f);
    EXPECT_NEAR(VertexBounds(list).width, 600, 1e-3f);
    // Smaller than its borders: corners shrink together, nothing inverts.
    img->rectTransform()->SetSizeDelta({30, 30});
    list = Draw();
    // The two borders need 40 but have 30, so both shrink by 0.75: 20 becomes 15 and the middle
    // has no width left. The area of 30 * 30 = 900 would come out different if quads overlapped or
    // folded over.
    EXPECT_NEAR(VertexBounds(list, 0, 4).width, 15, 1e-3f);
    EXPECT_NEAR(TriangleArea(list), 900, 0.1f);
}

TEST_F(UiGraphic, AlphaMultipliesThroughGroups) {
    Image* img = Box("Img", nullptr, {0, 0}, {100, 100});
    img->SetColor({1, 0.5f, 0, 0.5f});
    auto* group = canvasObject->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    UiDrawList list = Draw();
    ASSERT_EQ(list.vertices.size(), 4u);
    // The image's alpha and the group's multiply: 0.5 * 0.5 * 255 = 63.75, rounded to 64. Red
    // stays at 255, so the colour is not scaled by alpha.
    EXPECT_EQ(list.vertices[0].color.a, 64);
    EXPECT_EQ(list.vertices[0].color.r, 255);
    group->alpha = 0;
    // A fully transparent group leaves no vertices at all, rather than invisible ones that still
    // cost drawing time.
    EXPECT_TRUE(Draw().vertices.empty());
}

TEST_F(UiGraphic, BestFitShrinksALongStringIntoItsBox) {
    RectTransform* rt = Node("Title", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 160});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 110;
    text->wrap = false;
    text->bestFit = true;
    text->minSize = 10;
    text->SetText("A much longer title than fits");
    ASSERT_TRUE(Font::Default()->valid());
    // The fitted size is worked out while drawing, so it has to be read after this.
    Draw();
    EXPECT_LT(text->resolvedFontSize(), 110);
    EXPECT_GE(text->resolvedFontSize(), 10);
    const UiRect box = rt->rect();
    EXPECT_LE(text->MeasureWidth(text->text(), text->resolvedFontSize()), box.width + 0.01f);
    // One size up would not have fitted.
    EXPECT_GT(text->MeasureWidth(text->text(), text->resolvedFontSize() + 1), box.width);
    // A short string keeps its size.
    text->SetText("Hi");
    Draw();
    // The size is fitted anew from fontSize. Starting from the last fitted size would leave the
    // short string small.
    EXPECT_EQ(text->resolvedFontSize(), 110);
}

TEST_F(UiGraphic, WrappedLinesStayInsideTheBox) {
    RectTransform* rt = Node("Body", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {520, 600});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 60;
    text->alignment = TextAnchor::UpperLeft;
    text->SetText("Gather wood and stone to raise your village, one building at a time");
    UiDrawList list = Draw();
    EXPECT_GT(text->lineCount(), 2);
    const UiRect drawn = VertexBounds(list);
    const UiRect box = rt->GetScreenRect();
    EXPECT_GE(drawn.x, box.x - 2); // glyph boxes carry a pixel of padding
    EXPECT_LE(drawn.x + drawn.width, box.x + box.width + 2);
    EXPECT_LE(drawn.y + drawn.height, box.y + box.height + 2);
    // No allowance here: the text hangs from the top, so its last line should end well above the
    // lower edge.
    EXPECT_GE(drawn.y, box.y);
    // The batch is an alpha-only font atlas.
    ASSERT_FALSE(list.batches.empty());
    // The text is the sole thing on the canvas, so the first batch is its own.
    EXPECT_TRUE(list.batches[0].alphaOnlyTexture);
    EXPECT_NE(list.batches[0].texture, nullptr);
}

TEST_F(UiGraphic, AlignmentPlacesTheTextInNineWays) {
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 400});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 60;
    text->SetText("Wood");
    const UiRect box = rt->GetScreenRect();
    for (int a = 0; a < 9; ++a) {
        text->alignment = static_cast<TextAnchor>(a);
        const UiRect d = VertexBounds(Draw());
        SCOPED_TRACE(a);
        // The anchors are numbered row by row from the upper left: 5 gives row 1, column 2, the
        // middle right. Screen y grows upwards, so row 0 compares upper edges through y + height.
        const int row = a / 3, col = a % 3;
        if (col == 0) {
            EXPECT_NEAR(d.x, box.x, 12);
        }
        if (col == 1) {
            EXPECT_NEAR(d.center().x, box.center().x, 12);
        }
        if (col == 2) {
            EXPECT_NEAR(d.x + d.width, box.x + box.width, 12);
        }
        if (row == 0) {
            EXPECT_NEAR(d.y + d.height, box.y + box.height, 30);
        }
        if (row == 1) {
            EXPECT_NEAR(d.center().y, box.center().y, 30);
        }
        if (row == 2) {
            EXPECT_NEAR(d.y, box.y, 30);
        }
    }
}

TEST_F(UiGraphic, TextIsBakedSharpAtTheScreenSize) {
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 400});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 120;
    text->SetText("O");
    auto glyphPixels = [&] {
        const UiDrawList list = Draw();
        const auto& v = list.vertices;
        // Texels spanned by the quad vs. screen pixels it covers.
        const float texels = (v[2].uv.y - v[0].uv.y) * 1024;
        // Vertices 0 and 2 are opposite corners, which gives the quad's height in texels and in
        // pixels.
        const float pixels = v[2].position.y - v[0].position.y;
        return texels / pixels;
    };
    const float full = glyphPixels();
    Screen::SetSize(624, 1344);
    // With the screen halved the letter covers half as many pixels. Reusing the larger bake would
    // give about two texels per pixel and break the limit of 1.2, so this shows that a smaller one
    // was baked.
    const float half = glyphPixels();
    // At least one texel per pixel, never a wasteful large factor.
    EXPECT_GE(full, 0.99f);
    EXPECT_LE(full, 1.2f);
    EXPECT_GE(half, 0.99f);
    EXPECT_LE(half, 1.2f);
}

} // namespace th::test

#include "engine/ui/Font.h"
#include "support/CountingAllocator.h"

namespace th::test {

// The panel combines a mask, an image, a button and outlined text, so that clipping, batching and
// both glyph kinds run inside the counted frames.
TEST_F(UiGraphic, RunningFramesAllocateNothing) {
    RectTransform* panel = Node("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {-100, -100});
    panel->object().AddComponent<RectMask>();
    panel->object().AddComponent<Image>();
    MakeButton("Button", &panel->object(), {0, 0}, {400, 160});
    RectTransform* label = Node("Label", &panel->object(), {0, 0}, {1, 0}, {0, 100}, {0, 100});
    auto* text = label->object().AddComponent<Text>();
    text->SetText("Gathering wood");
    text->outlineSize = 6;
    UiDrawList list;
    std::vector<RaycastResult> hits;
    // The warm-up makes the same calls as the counted loop, letting the list, the hits and the
    // internal buffers grow to their final size. Both containers live outside the loops so that
    // they can be reused.
    for (int i = 0; i < 3; ++i) {
        list.Clear();
        ui().BuildDrawList(list);
        events().RaycastAll({624, 1344}, hits);
        Frame();
    }
    // The warm-up's glyphs bake on worker threads, which the counter also
    // sees; nothing draws here to wait for them, so wait by hand.
    Font::Default()->FinishBaking();
    // Has to come after the warm-up and the wait, or their allocations would be counted too.
    AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        panel->transform().SetLocalPosition({static_cast<float>(i), 0, 0}); // moving, not changing
        list.Clear();
        ui().BuildDrawList(list);
        events().RaycastAll({624, 1344}, hits);
        Frame();
    }
    EXPECT_EQ(counter.count(), 0u);
    // Guards against an empty success: if the raycast had met nothing, a count of zero would prove
    // little.
    EXPECT_FALSE(hits.empty());
}

} // namespace th::test
