// The shapes widgets draw, from the rules each names: kept aspect, hollow
// nine-slices, line spacing, fitting text, sizes under stretched anchors,
// the state colours and a weighted follow.
#include "UiFixture.h"
#include "engine/ui/PositionConstraint.h"

namespace th::test {
namespace {

class WidgetGeometry : public UiFixture {
protected:
    UiDrawList Draw() {
        UiDrawList list;
        ui().BuildDrawList(list);
        return list;
    }
};

// A 2:1 sprite with its aspect kept sits centred in its box, as large as fits.
TEST_F(WidgetGeometry, PreservedAspectFitsAndCentres) {
    Texture tex(64, 32);
    Sprite sprite;
    sprite.texture = &tex;
    sprite.rect = {0, 0, 64, 32};
    struct Case {
        glm::vec2 box;
        bool keep;
        glm::vec2 drawn;
    };
    const Case cases[] = {
        {{400, 400}, true, {400, 200}},  {{100, 400}, true, {100, 50}},  {{800, 100}, true, {200, 100}},
        {{400, 400}, false, {400, 400}}, {{400, 200}, true, {400, 200}},
    };
    Image* img = Box("Icon", nullptr, {0, 0}, {1, 1});
    img->SetSprite(&sprite);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.x) + "x" + std::to_string(c.box.y) + (c.keep ? " kept" : ""));
        img->preserveAspect = c.keep;
        img->rectTransform()->SetSizeDelta(c.box);
        const UiRect b = VertexBounds(Draw());
        EXPECT_NEAR(b.width, c.drawn.x, 0.01f);
        EXPECT_NEAR(b.height, c.drawn.y, 0.01f);
        EXPECT_NEAR(b.center().x, 624, 0.01f);
        EXPECT_NEAR(b.center().y, 1344, 0.01f);
    }
}

// A nine-slice frame without its centre is a frame: the middle stays empty.
TEST_F(WidgetGeometry, SlicedWithoutCentreLeavesTheMiddleOpen) {
    Texture tex(64, 64);
    Sprite sprite;
    sprite.texture = &tex;
    sprite.rect = {0, 0, 64, 64};
    sprite.border = {20, 20, 20, 20};
    Image* img = Box("Frame", nullptr, {0, 0}, {600, 300});
    img->SetSprite(&sprite);
    img->type = Image::Type::Sliced;
    img->fillCenter = false;
    const UiDrawList list = Draw();
    EXPECT_EQ(list.vertices.size(), 8u * 4);
    EXPECT_NEAR(TriangleArea(list), 600 * 300 - 560 * 260, 0.5f);
    for (std::size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        glm::vec2 c(0);
        for (int k = 0; k < 3; ++k)
            c += list.vertices[list.indices[i + k]].position / 3.0f;
        EXPECT_FALSE(std::abs(c.x - 624) < 280 && std::abs(c.y - 1344) < 130) << "a triangle in the hole";
    }
}

// Lines are lineSpacing line heights apart.
TEST_F(WidgetGeometry, LineSpacingSetsTheDistanceOfLines) {
    RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 800});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 60;
    text->alignment = TextAnchor::UpperLeft;
    text->SetText("A\nA");
    auto gap = [&](float spacing) {
        text->lineSpacing = spacing;
        const UiDrawList list = Draw();
        EXPECT_EQ(list.vertices.size(), 8u);
        return list.vertices[0].position.y - list.vertices[4].position.y;
    };
    const float one = gap(1);
    EXPECT_GT(one, 50);
    EXPECT_NEAR(gap(2), 2 * one, 0.01f);
    EXPECT_NEAR(gap(0.5f), 0.5f * one, 0.01f);
}

// Best fit with wrapping shrinks until the lines fit the height too.
TEST_F(WidgetGeometry, BestFitKeepsWrappedLinesInsideTheHeight) {
    RectTransform* rt = Node("Body", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 200});
    auto* text = rt->object().AddComponent<Text>();
    text->fontSize = 110;
    text->bestFit = true;
    text->minSize = 10;
    text->alignment = TextAnchor::MiddleCenter;
    text->SetText("Gather wood and stone to raise your village");
    const UiRect drawn = VertexBounds(Draw());
    const UiRect box = rt->GetScreenRect();
    EXPECT_GT(text->lineCount(), 1);
    EXPECT_LT(text->resolvedFontSize(), 110);
    EXPECT_GE(drawn.y, box.y - 2);
    EXPECT_LE(drawn.y + drawn.height, box.y + box.height + 2);
}

// SetSize gives the rectangle that size whatever its anchors span.
TEST_F(WidgetGeometry, SetSizeIsTheFinalSizeUnderAnyAnchors) {
    struct Case {
        glm::vec2 anchorMin, anchorMax;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}}, {{0, 0}, {1, 0}}, {{0, 0}, {1, 1}}, {{0.25f, 0}, {0.75f, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.anchorMax.x - c.anchorMin.x));
        RectTransform* rt = Node("N", nullptr, c.anchorMin, c.anchorMax, {0, 0}, {10, 10});
        rt->SetSize({300, 120});
        EXPECT_NEAR(rt->rect().width, 300, 1e-3f);
        EXPECT_NEAR(rt->rect().height, 120, 1e-3f);
        EXPECT_NEAR(rt->GetScreenRect().width, 300, 1e-3f);
        scene().DestroyImmediate(&rt->object());
    }
    // A rectangle with no parent rectangle (a canvas's own) spans nothing
    // from its anchors: the size is all its own.
    RectTransform* root = scene().CreateObject("Root")->AddComponent<RectTransform>();
    root->SetSize({300, 120});
    EXPECT_NEAR(root->rect().width, 300, 1e-3f);
    EXPECT_NEAR(root->rect().height, 120, 1e-3f);
}

// The state look: white at rest, the pressed tint while held, the disabled
// tint (alpha included) when inert.
TEST_F(WidgetGeometry, StateColoursReachTheVertices) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    b->transition = Selectable::Transition::ColorTint;
    auto colour = [&] {
        const UiDrawList list = Draw();
        EXPECT_EQ(list.vertices.size(), 4u);
        return list.vertices.empty() ? Color32{} : list.vertices[0].color;
    };
    Frame();
    EXPECT_EQ(colour().r, 255);
    Down(0, {624, 1344});
    EXPECT_EQ(colour().r, Color32::From(b->pressedColor).r);
    Up(0);
    b->SetInteractable(false);
    Frame();
    const Color32 off = colour(), want = Color32::From(b->disabledColor);
    EXPECT_EQ(off.r, want.r);
    EXPECT_EQ(off.a, want.a);
}

// A weighted constraint goes that share of the way each time it applies.
TEST_F(WidgetGeometry, ConstraintWeightIsTheShareOfTheWay) {
    SceneObject* target = scene().CreateObject("Target");
    target->transform().SetPosition({10, 0, -4});
    SceneObject* follower = scene().CreateObject("Follower");
    auto* c = follower->AddComponent<PositionConstraint>();
    c->source = target;
    c->weight = 0.25f;
    c->Apply();
    EXPECT_NEAR(follower->transform().position().x, 2.5f, 1e-5f);
    EXPECT_NEAR(follower->transform().position().z, -1, 1e-5f);
    c->Apply();
    EXPECT_NEAR(follower->transform().position().x, 2.5f + 0.25f * 7.5f, 1e-5f);
    c->weight = 0;
    c->Apply();
    EXPECT_NEAR(follower->transform().position().x, 2.5f + 0.25f * 7.5f, 1e-5f);
}

} // namespace
} // namespace th::test
