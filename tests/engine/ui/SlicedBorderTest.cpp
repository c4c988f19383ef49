// A sliced panel keeps each of its four borders at the sprite's border times
// `borderScale`, side by side independently, and its corners show the
// sprite's corners whatever the scale.
#include "UiFixture.h"
#include "engine/render/Texture.h"

namespace th::test {

class SlicedBorder : public UiFixture {};

TEST_F(SlicedBorder, EachSideKeepsItsOwnBorderTimesTheScale) {
    struct Case {
        float scale;
        glm::vec4 border; // left, bottom, right, top in sprite pixels
    };
    const Case cases[] = {{1, {20, 20, 20, 20}}, {0.5f, {10, 12, 16, 24}}, {2, {4, 8, 12, 16}}};
    Texture tex(64, 64);
    Sprite sprite;
    sprite.texture = &tex;
    sprite.rect = {0, 0, 64, 64};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        sprite.border = c.border;
        Image* img = Box("Panel", nullptr, {0, 0}, {600, 300});
        img->SetSprite(&sprite);
        img->type = Image::Type::Sliced;
        img->borderScale = c.scale;
        UiDrawList list;
        ui().BuildDrawList(list);
        ASSERT_EQ(list.vertices.size(), 9u * 4);
        const glm::vec4 want = c.border * c.scale;
        const UiRect lowerLeft = VertexBounds(list, 0, 4), upperRight = VertexBounds(list, 8 * 4, 4);
        EXPECT_NEAR(lowerLeft.width, want.x, 1e-3f);
        EXPECT_NEAR(lowerLeft.height, want.y, 1e-3f);
        EXPECT_NEAR(upperRight.width, want.z, 1e-3f);
        EXPECT_NEAR(upperRight.height, want.w, 1e-3f);
        // The corners' texture is the sprite's border, unscaled.
        glm::vec2 uvHi(0), uvLo(1);
        for (std::size_t i = 0; i < 4; ++i) {
            uvHi = glm::max(uvHi, list.vertices[i].uv);
            uvLo = glm::min(uvLo, list.vertices[8 * 4 + i].uv);
        }
        EXPECT_NEAR(uvHi.x, c.border.x / 64, 1e-5f);
        EXPECT_NEAR(uvHi.y, c.border.y / 64, 1e-5f);
        EXPECT_NEAR(uvLo.x, 1 - c.border.z / 64, 1e-5f);
        EXPECT_NEAR(uvLo.y, 1 - c.border.w / 64, 1e-5f);
        EXPECT_NEAR(VertexBounds(list).width, 600, 1e-3f);
        scene().DestroyImmediate(&img->object());
    }
}

} // namespace th::test
