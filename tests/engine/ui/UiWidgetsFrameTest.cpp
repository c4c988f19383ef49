// The interface's own work in each frame: widgets placed from their anchors
// before game code runs, a press look that does not outlive a hidden
// button, canvases kept once, and hits that follow a turned widget's shape.
#include <cmath>

#include "UiFixture.h"

namespace th::test {
namespace {

class UiFrame : public UiFixture {};

// Game code reads a widget's transform (where to fly a pickup to) in its
// Update: by then the frame's layout has placed it from its anchors, after
// its parent was resized by code or the screen changed size.
TEST_F(UiFrame, WidgetsArePlacedFromTheirAnchorsBeforeTheFrameRuns) {
    RectTransform* panel = Node("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    RectTransform* corner = Node("Corner", &panel->object(), {1, 1}, {1, 1}, {-20, -20}, {40, 40});
    Frame();
    ASSERT_NEAR(corner->transform().position().x, 624 + 200 - 20, 0.01f);

    panel->SetSizeDelta({800, 600});
    Frame();
    EXPECT_NEAR(corner->transform().position().x, 624 + 400 - 20, 0.01f);
    EXPECT_NEAR(corner->transform().position().y, 1344 + 300 - 20, 0.01f);

    // Half the screen: the canvas scales by one half about the new centre.
    Screen::SetSize(624, 1344);
    Frame();
    EXPECT_NEAR(corner->transform().position().x, 312 + (400 - 20) * 0.5f, 0.01f);
    EXPECT_NEAR(corner->transform().position().y, 672 + (300 - 20) * 0.5f, 0.01f);
}

// A button hidden (or switched off) while pressed and shown again after the
// finger let go is drawn at its full size in the first frame it is back.
TEST_F(UiFrame, AButtonHiddenMidPressComesBackAtFullSize) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    for (bool hideObject : {false, true}) {
        SCOPED_TRACE(hideObject ? "object hidden" : "component disabled");
        Down(0, {624, 1344});
        for (int i = 0; i < 20; ++i)
            Frame();
        ASSERT_NEAR(b->visualScale(), b->pressedScale, 1e-3f);
        if (hideObject)
            b->object().SetActive(false);
        else
            b->SetEnabled(false);
        Up(0);
        if (hideObject)
            b->object().SetActive(true);
        else
            b->SetEnabled(true);
        EXPECT_EQ(b->visualScale(), 1.0f);
        Frame();
        UiDrawList list;
        ui().BuildDrawList(list);
        const UiRect drawn = VertexBounds(list);
        EXPECT_NEAR(drawn.width, 400, 0.01f);
        EXPECT_NEAR(drawn.height, 160, 0.01f);
    }
}

// A canvas registered twice is still one canvas: listed, drawn and let go
// of once.
TEST_F(UiFrame, ACanvasRegisteredAgainIsKeptOnce) {
    Box("Box", nullptr, {0, 0}, {100, 100});
    ASSERT_EQ(ui().canvases().size(), 1u);
    ui().Register(*canvas);
    EXPECT_EQ(ui().canvases().size(), 1u);
    canvas->SetEnabled(false);
    EXPECT_TRUE(ui().canvases().empty());
    canvas->SetEnabled(true);
    UiDrawList list;
    ui().BuildDrawList(list);
    EXPECT_EQ(list.vertices.size(), 4u);
}

// A turned (and stretched) widget takes touches over its turned shape and
// nowhere else, at any angle.
TEST_F(UiFrame, HitsFollowATurnedWidgetAtAnyAngle) {
    struct Case {
        float degrees;
        glm::vec2 scale;
    };
    const Case cases[] = {{30, {1, 1}}, {135, {1, 1}}, {-60, {1.5f, 0.5f}}, {90, {2, 1}}};
    const glm::vec2 centre{624 + 100, 1344 - 50};
    const glm::vec2 half{150, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Image* img = Box("Turned", nullptr, centre - glm::vec2(624, 1344), half * 2.0f);
        img->transform().SetLocalEulerAngles({0, 0, c.degrees});
        img->transform().SetLocalScale({c.scale, 1});
        const float a = glm::radians(c.degrees);
        int hits = 0, misses = 0;
        for (float y = -260; y <= 260; y += 13) {
            for (float x = -260; x <= 260; x += 13) {
                // The point in the widget's own frame: turned back, unstretched.
                const glm::vec2 d(x, y);
                const glm::vec2 local((d.x * std::cos(a) + d.y * std::sin(a)) / c.scale.x,
                                      (-d.x * std::sin(a) + d.y * std::cos(a)) / c.scale.y);
                const glm::vec2 o = glm::abs(local) - half;
                if (std::abs(o.x) < 2 || std::abs(o.y) < 2) continue; // on the edge
                const bool inside = o.x < 0 && o.y < 0;
                EXPECT_EQ(HitObjects(centre + d).size(), inside ? 1u : 0u) << x << ", " << y;
                (inside ? hits : misses)++;
            }
        }
        EXPECT_GT(hits, 20);
        EXPECT_GT(misses, 20);
        scene().DestroyImmediate(&img->object());
    }
}

// A mask clips what is under it and nothing drawn after it: a sibling that
// follows a masked panel is drawn whole.
TEST_F(UiFrame, AMaskEndsWithItsSubtree) {
    Image* panel = Box("Panel", nullptr, {0, 0}, {200, 200});
    panel->object().AddComponent<RectMask>();
    Image* inside = Box("Inside", &panel->object(), {0, 0}, {400, 400});
    inside->SetColor({1, 0, 0, 1});
    Box("After", nullptr, {0, 600}, {100, 100});
    UiDrawList list;
    ui().BuildDrawList(list);
    ASSERT_FALSE(list.batches.empty());
    const UiBatch& last = list.batches.back();
    ASSERT_EQ(last.firstIndex + last.indexCount, list.indices.size());
    EXPECT_LT(last.clip.z, 0) << "the sibling after the mask is not clipped";
    bool clipped = false;
    for (const UiBatch& b : list.batches)
        clipped = clipped || (b.clip.z == 200 && b.clip.w == 200);
    EXPECT_TRUE(clipped) << "the masked child is";
}

} // namespace
} // namespace th::test
