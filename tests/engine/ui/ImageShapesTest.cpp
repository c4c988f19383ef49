// The shapes an Image draws for its type: a clock-hand fill sweeps its share
// once from its origin the way it turns, a nine-slice slices whatever side has
// a border and falls back to a plain rectangle without one, a bordered bar is
// cut from its nine-slice shape, and a picture nobody can see draws nothing.
#include "UiFixture.h"
#include "engine/data/Assets.h"
#include "engine/render/Texture.h"

namespace th::test {
namespace {

class ImageShapes : public UiFixture {
protected:
    UiDrawList Draw() {
        UiDrawList list;
        ui().BuildDrawList(list);
        return list;
    }
    static std::vector<float> TriangleAreas(const UiDrawList& list) {
        std::vector<float> out;
        for (std::size_t i = 0; i + 2 < list.indices.size(); i += 3) {
            const glm::vec2 p = list.vertices[list.indices[i]].position;
            const glm::vec2 q = list.vertices[list.indices[i + 1]].position;
            const glm::vec2 r = list.vertices[list.indices[i + 2]].position;
            out.push_back(0.5f * ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)));
        }
        return out;
    }
    // Area-weighted centre of the triangles, from the screen centre.
    static glm::vec2 Centroid(const UiDrawList& list) {
        glm::vec2 sum(0);
        float area = 0;
        for (std::size_t i = 0; i + 2 < list.indices.size(); i += 3) {
            const glm::vec2 p = list.vertices[list.indices[i]].position;
            const glm::vec2 q = list.vertices[list.indices[i + 1]].position;
            const glm::vec2 r = list.vertices[list.indices[i + 2]].position;
            const float a = 0.5f * ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y));
            sum += a * (p + q + r) / 3.0f;
            area += a;
        }
        return area != 0 ? sum / area - glm::vec2(624, 1344) : glm::vec2(0);
    }
    static void Bordered(Sprite& s, Texture& tex, glm::vec4 border) {
        s.texture = &tex;
        s.rect = {0, 0, static_cast<float>(tex.width()), static_cast<float>(tex.height())};
        s.border = border;
    }
};

// A square dial, 200 units a side: every eighth of a turn from an edge's middle
// ends on a corner or a middle, so the share drawn is exactly the amount, from
// any origin, either way round, and no piece is drawn backwards or twice.
TEST_F(ImageShapes, ARadialFillSweepsItsShareOnceFromItsOriginTheWayItTurns) {
    Image* img = Box("Dial", nullptr, {0, 0}, {200, 200});
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Radial360;
    const float full = 200 * 200;
    // Origins 0 bottom, 1 right, 2 top, 3 left: the unit vector to the edge.
    const glm::vec2 toOrigin[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int origin = 0; origin < 4; ++origin) {
        for (bool clockwise : {true, false}) {
            img->fillOrigin = origin;
            img->fillClockwise = clockwise;
            const glm::vec2 o = toOrigin[origin];
            const glm::vec2 hand = clockwise ? glm::vec2(o.y, -o.x) : glm::vec2(-o.y, o.x);
            for (int eighths = 1; eighths <= 8; ++eighths) {
                SCOPED_TRACE("origin " + std::to_string(origin) + (clockwise ? " clockwise " : " counter-clockwise ") +
                             std::to_string(eighths) + "/8");
                img->SetFillAmount(eighths / 8.0f);
                const UiDrawList list = Draw();
                float sum = 0;
                for (float a : TriangleAreas(list)) {
                    EXPECT_GE(a, -1e-3f) << "a piece wound backwards";
                    sum += std::abs(a);
                }
                EXPECT_NEAR(sum, full * eighths / 8, 1.0f);
                EXPECT_NEAR(TriangleArea(list), full * eighths / 8, 1.0f);
                const UiRect b = VertexBounds(list);
                EXPECT_GE(b.x, 524 - 0.01f);
                EXPECT_LE(b.x + b.width, 724 + 0.01f);
                EXPECT_GE(b.y, 1244 - 0.01f);
                EXPECT_LE(b.y + b.height, 1444 + 0.01f);
                if (eighths == 1) {
                    // The first eighth: the triangle from the centre, the origin's edge
                    // middle and the corner the hand reaches.
                    const glm::vec2 want = 100.0f * (2.0f * o + hand) / 3.0f;
                    const glm::vec2 got = Centroid(list);
                    EXPECT_NEAR(got.x, want.x, 0.05f);
                    EXPECT_NEAR(got.y, want.y, 0.05f);
                }
            }
        }
    }
}

// A dial read from a file past its end is drawn full, once round.
TEST_F(ImageShapes, ARadialFillPastFullFromAFileDrawsOneTurn) {
    ASSERT_NE(LoadSceneText(scene(), R"({ "objects": [
      { "name": "Hud", "components": [ { "type": "Canvas" } ],
        "children": [
          { "name": "Dial", "components": [
              { "type": "RectTransform", "sizeDelta": [200, 200] },
              { "type": "Image", "imageType": "Filled", "fillMethod": "Radial360", "fillAmount": 1.5 } ] } ] } ] })",
                            "Hud.json"),
              SceneLoadResult::Unreadable);
    canvasObject->SetActive(false);
    const UiDrawList list = Draw();
    ASSERT_FALSE(list.indices.empty());
    float sum = 0;
    for (float a : TriangleAreas(list))
        sum += std::abs(a);
    EXPECT_NEAR(sum, 200 * 200, 1.0f);
    EXPECT_NEAR(TriangleArea(list), 200 * 200, 1.0f);
}

// A nine-slice needs a sprite with a border: without one (no sprite, or a
// sprite with none) it is the plain rectangle, texture and all.
TEST_F(ImageShapes, ASliceWithoutABorderIsThePlainRectangle) {
    Texture tex(64, 32);
    Sprite plain;
    Bordered(plain, tex, {0, 0, 0, 0});
    for (Sprite* sprite : {static_cast<Sprite*>(nullptr), &plain}) {
        SCOPED_TRACE(sprite ? "a sprite with no border" : "no sprite");
        Image* img = Box("Panel", nullptr, {0, 0}, {300, 120});
        img->SetSprite(sprite);
        img->type = Image::Type::Sliced;
        const UiDrawList list = Draw();
        ASSERT_EQ(list.vertices.size(), 4u);
        const UiRect b = VertexBounds(list);
        EXPECT_NEAR(b.x, 624 - 150, 1e-3f);
        EXPECT_NEAR(b.width, 300, 1e-3f);
        EXPECT_NEAR(b.height, 120, 1e-3f);
        ASSERT_EQ(list.batches.size(), 1u);
        EXPECT_EQ(list.batches[0].texture, sprite ? &tex : nullptr);
        EXPECT_EQ(list.vertices[2].uv, glm::vec2(1, 1));
        scene().DestroyImmediate(&img->object());
    }
}

// A border on a single side is enough to slice: that side keeps its width
// (a tab with only a rounded top), the rest stretches.
TEST_F(ImageShapes, ABorderOnOneSideAloneSlices) {
    Texture tex(64, 64);
    struct Case {
        const char* side;
        glm::vec4 border;
        // The piece along that side: its edge's distance from the rectangle's edge.
        float UiRect::*edge;
        bool fromMax;
    };
    const Case cases[] = {
        {"left", {16, 0, 0, 0}, &UiRect::width, false},
        {"bottom", {0, 16, 0, 0}, &UiRect::height, false},
        {"right", {0, 0, 16, 0}, &UiRect::width, true},
        {"top", {0, 0, 0, 16}, &UiRect::height, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Sprite sprite;
        Bordered(sprite, tex, c.border);
        Image* img = Box("Tab", nullptr, {0, 0}, {300, 120});
        img->SetSprite(&sprite);
        img->type = Image::Type::Sliced;
        const UiDrawList list = Draw();
        // Two pieces: the bordered strip and the stretched rest.
        ASSERT_EQ(list.vertices.size(), 8u);
        EXPECT_NEAR(TriangleArea(list), 300 * 120, 0.01f);
        // The strip sits on its side, 16 units across, showing the texture's 16 texels there.
        bool found = false;
        for (std::size_t q = 0; q < 2; ++q) {
            const UiRect piece = VertexBounds(list, q * 4, 4);
            if (std::abs(piece.*c.edge - 16) > 1e-3f) continue;
            found = true;
            const bool horizontal = c.edge == &UiRect::width;
            const float lo = horizontal ? piece.x : piece.y;
            const float want =
                horizontal ? (c.fromMax ? 624 + 150 - 16 : 624 - 150) : (c.fromMax ? 1344 + 60 - 16 : 1344 - 60);
            EXPECT_NEAR(lo, want, 1e-3f);
            glm::vec2 uvLo(1), uvHi(0);
            for (std::size_t i = q * 4; i < q * 4 + 4; ++i) {
                uvLo = glm::min(uvLo, list.vertices[i].uv);
                uvHi = glm::max(uvHi, list.vertices[i].uv);
            }
            const float span = horizontal ? uvHi.x - uvLo.x : uvHi.y - uvLo.y;
            EXPECT_NEAR(span, 16.0f / 64, 1e-5f);
        }
        EXPECT_TRUE(found) << "no 16-unit strip";
        scene().DestroyImmediate(&img->object());
    }
}

// A bordered bar filled all the way is its nine-slice, piece for piece; a
// bordered dial still turns as a clock hand.
TEST_F(ImageShapes, ABorderedFillIsCutFromTheNineSlice) {
    Texture tex(64, 64);
    Sprite sprite;
    Bordered(sprite, tex, {20, 20, 20, 20});
    Image* img = Box("Bar", nullptr, {0, 0}, {600, 80});
    img->SetSprite(&sprite);
    img->type = Image::Type::Sliced;
    const UiDrawList sliced = Draw();
    ASSERT_EQ(sliced.vertices.size(), 9u * 4);
    for (auto method : {Image::FillMethod::Horizontal, Image::FillMethod::Vertical}) {
        SCOPED_TRACE(static_cast<int>(method));
        img->type = Image::Type::Filled;
        img->fillMethod = method;
        img->SetFillAmount(1);
        const UiDrawList filled = Draw();
        ASSERT_EQ(filled.vertices.size(), sliced.vertices.size());
        for (std::size_t i = 0; i < sliced.vertices.size(); ++i) {
            EXPECT_NEAR(filled.vertices[i].position.x, sliced.vertices[i].position.x, 1e-3f) << i;
            EXPECT_NEAR(filled.vertices[i].position.y, sliced.vertices[i].position.y, 1e-3f) << i;
            EXPECT_NEAR(filled.vertices[i].uv.x, sliced.vertices[i].uv.x, 1e-5f) << i;
            EXPECT_NEAR(filled.vertices[i].uv.y, sliced.vertices[i].uv.y, 1e-5f) << i;
        }
    }
    // Half a bar from the left: the left corners keep their 20 units, the right ones are gone.
    img->fillMethod = Image::FillMethod::Horizontal;
    img->SetFillAmount(0.5f);
    const UiDrawList half = Draw();
    EXPECT_EQ(half.vertices.size(), 6u * 4);
    EXPECT_NEAR(VertexBounds(half, 0, 4).width, 20, 1e-3f);
    EXPECT_NEAR(VertexBounds(half).width, 300, 1e-3f);

    img->fillMethod = Image::FillMethod::Radial360;
    img->SetFillAmount(0.5f);
    const UiDrawList dial = Draw();
    EXPECT_NEAR(TriangleArea(dial), 600 * 80 / 2, 1.0f);
    // The half from the bottom, clockwise: the left half.
    EXPECT_NEAR(VertexBounds(dial).x + VertexBounds(dial).width, 624, 1e-3f);
}

// A picture nobody can see (its own alpha at zero: a full-screen touch
// catcher) costs no drawing, and still takes the touches it is there for.
TEST_F(ImageShapes, AnInvisiblePictureDrawsNothingButStillCatchesTouches) {
    Box("Shown", nullptr, {-300, 0}, {100, 100});
    Image* catcher = Box("Catcher", nullptr, {0, 0}, {1248, 2688});
    catcher->SetColor({0, 0, 0, 0});
    const UiDrawList list = Draw();
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_NEAR(VertexBounds(list).width, 100, 1e-3f);
    const auto hits = HitObjects({624, 1344});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), &catcher->object());
    catcher->SetAlpha(0.5f);
    EXPECT_EQ(Draw().vertices.size(), 8u);
}

} // namespace
} // namespace th::test
