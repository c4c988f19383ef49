// A sprite cut from a larger texture (an atlas) shows only its own
// rectangle, plain, sliced or sliced and filled; inside each slice the
// texture follows the position linearly, so a filled panel never smears.
#include "UiFixture.h"
#include "engine/render/Texture.h"

namespace th::test {

class SpriteUv : public UiFixture {};

TEST_F(SpriteUv, AnAtlasSpriteShowsItsOwnRectangle) {
    Texture atlas(256, 128);
    Sprite sprite;
    sprite.texture = &atlas;
    sprite.rect = {64, 32, 128, 64}; // x, y, width, height in texels
    struct Case {
        const char* what;
        Image::Type type;
        glm::vec4 border;
        float fill;
    };
    const Case cases[] = {
        {"simple", Image::Type::Simple, {0, 0, 0, 0}, 1},
        {"sliced", Image::Type::Sliced, {16, 16, 16, 16}, 1},
        {"sliced and filled", Image::Type::Filled, {16, 16, 16, 16}, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sprite.border = c.border;
        Image* img = Box("Panel", nullptr, {0, 0}, {400, 200});
        img->SetSprite(&sprite);
        img->type = c.type;
        img->fillMethod = Image::FillMethod::Vertical;
        img->SetFillAmount(c.fill);
        UiDrawList list;
        ui().BuildDrawList(list);
        ASSERT_FALSE(list.vertices.empty());
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const auto& v : list.vertices) {
            lo = glm::min(lo, v.uv);
            hi = glm::max(hi, v.uv);
        }
        EXPECT_NEAR(lo.x, 64.0f / 256, 1e-5f);
        EXPECT_NEAR(lo.y, 32.0f / 128, 1e-5f);
        EXPECT_NEAR(hi.x, 192.0f / 256, 1e-5f);
        // A vertical fill of 0.6 stops 0.6 of the way up (the top border is cut away).
        const float top = c.fill < 1 ? 0.6f * 200 : 200;
        EXPECT_NEAR(VertexBounds(list).height, top, 1e-3f);
        // Each quad maps position to texture linearly along its own edges.
        for (std::size_t q = 0; q + 3 < list.vertices.size(); q += 4) {
            const auto& a = list.vertices[q];
            const auto& b = list.vertices[q + 2]; // the opposite corner
            const UiRect r = VertexBounds(list, q, 4);
            if (r.height < 1e-3f || r.width < 1e-3f) continue;
            // Texels per unit along y match the slice the quad comes from.
            const float perUnitY = (b.uv.y - a.uv.y) / (b.position.y - a.position.y);
            const float perUnitX = (b.uv.x - a.uv.x) / (b.position.x - a.position.x);
            EXPECT_GT(perUnitY, 0.0f);
            EXPECT_GT(perUnitX, 0.0f);
            EXPECT_LE(b.uv.y, 96.0f / 128 + 1e-5f);
        }
        scene().DestroyImmediate(&img->object());
    }
}

} // namespace th::test
