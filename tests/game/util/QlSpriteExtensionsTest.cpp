/*
 * Checks that duplicating a sprite gives an independent one over a copy of the whole texture, and
 * that a sprite without a readable texture gives null and a log entry.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "game/util/QlSpriteExtensions.h"

namespace th {
namespace {

TEST(QlSpriteExtensionsTest, DuplicateCoversTheWholeCopiedTextureFromTheCentre) {
    Texture texture(8, 4);
    // The marked pixel lies outside the source's rectangle, which covers x 2 to 5 and y 1 to 2, so
    // copying just that part would lose it.
    texture.SetPixel(7, 3, Color(1, 0, 0, 1));
    auto source = Sprite::Create(&texture, {2, 1, 4, 2}, {0, 1});
    // Border and scale are set away from their defaults to show that the copy does not inherit
    // them.
    source->border = {1, 1, 1, 1};
    source->pixelsPerUnit = 50;

    std::unique_ptr<Sprite> copy = QlSpriteExtensions::Duplicate(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rect, glm::vec4(0, 0, 8, 4));
    EXPECT_EQ(copy->pivot, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(copy->border, glm::vec4(0));
    EXPECT_EQ(copy->pixelsPerUnit, Sprite().pixelsPerUnit);

    Texture* copied = copy->texture.Get();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &texture);
    EXPECT_EQ(copied->pixels32(), texture.pixels32());
    // Painting the copy must leave the original's pixel white, which proves the pixels are not
    // shared.
    copied->SetPixel(0, 0, Color::Black());
    EXPECT_EQ(texture.GetPixel(0, 0), Color::White());
    EXPECT_EQ(source->texture.Get(), &texture);

    // The copy's texture lives exactly as long as the copy.
    const Ref<Texture> kept = copy->texture;
    // The Ref does not keep the texture alive; it reads as empty once the copy is gone.
    copy.reset();
    EXPECT_FALSE(kept);
}

TEST(QlSpriteExtensionsTest, DuplicateNeedsAReadableTexture) {
    LogCapture log;
    Sprite empty;
    empty.SetName("icon");
    EXPECT_EQ(QlSpriteExtensions::Duplicate(empty), nullptr);
    Texture hidden(2, 2);
    // The texture exists here, so this reaches the second refusal, with its own message.
    hidden.SetReadable(false);
    auto onHidden = Sprite::Create(&hidden, {0, 0, 2, 2});
    EXPECT_EQ(QlSpriteExtensions::Duplicate(*onHidden), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].text, "Duplicate: the sprite icon has no texture");
    EXPECT_EQ(log.Entries()[1].text, "Duplicate: a texture is not readable");
}

} // namespace
} // namespace th
