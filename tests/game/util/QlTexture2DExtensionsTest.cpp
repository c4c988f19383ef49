/*
 * Checks copying a texture and replacing one colour in it, on the CPU side and through a live
 * renderer. The plain tests build small textures in memory and compare pixels, settings and log
 * entries. The tests on the GL fixture cover textures whose CPU pixels may not be read, so the
 * copy has to come from the GPU; that works only after a drawn frame has sent the texture there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"
#include "game/util/QlTexture2DExtensions.h"
#include "tests/engine/render/GlFixture.h"

namespace th {
namespace {

using X = QlTexture2DExtensions;

// 4 x 2, every pixel different.
std::unique_ptr<Texture> Sample() {
    auto t = std::make_unique<Texture>(4, 2);
    // Red runs from 0 to 210, green from 255 down to 115 and alpha from 100 to 107, so no value
    // wraps in its eight bits.
    for (int i = 0; i < 8; ++i)
        t->pixels32()[i] = {static_cast<std::uint8_t>(30 * i), static_cast<std::uint8_t>(255 - 20 * i), 7,
                            static_cast<std::uint8_t>(100 + i)};
    // Differs from the default filter, so the Duplicate test can tell a default from a copied
    // setting.
    t->filter = Texture::Filter::Point;
    return t;
}

TEST(QlTexture2DExtensionsTest, DuplicateIsAnIndependentCopyOfThePixels) {
    auto source = Sample();
    // A copy by value, so later writes to the source cannot change what the test compares with.
    const std::vector<Color32> original = source->pixels32();
    auto copy = X::Duplicate(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width(), 4);
    EXPECT_EQ(copy->height(), 2);
    EXPECT_EQ(copy->pixels32(), original);
    EXPECT_TRUE(copy->readable());
    EXPECT_EQ(copy->filter, Texture::Filter::Bilinear); // engine defaults, not the source's settings

    // Written in both directions: storage shared by the two textures would show up in one of the
    // checks.
    copy->SetPixel(1, 1, Color::Black());
    EXPECT_EQ(source->pixels32(), original);
    source->SetPixel(0, 0, Color::White());
    EXPECT_EQ(copy->pixels32()[0], original[0]);
}

TEST(QlTexture2DExtensionsTest, DuplicateOfAnUnreadableTextureIsRefused) {
    auto source = Sample();
    source->SetName("atlas");
    source->SetReadable(false);
    LogCapture log;
    EXPECT_EQ(X::Duplicate(*source), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].text, "Duplicate: the texture atlas is not readable");
}

TEST(QlTexture2DExtensionsTest, ReplaceColorUsesTheEngineColourEquality) {
    const Color32 red{255, 0, 0, 255};
    struct Case {
        const char* name;
        Color color;
        bool replaced;
    };
    // The second and third rows bracket the threshold on the squared distance. A single 8-bit step
    // is 1 / 255, about 1.5e-5 when squared, so neighbouring 8-bit colours count as different.
    const Case cases[] = {
        {"exact", Color(1, 0, 0, 1), true},
        {"within the threshold", Color(1, 5e-6f, 0, 1 - 5e-6f), true}, // squared distance 5e-11
        {"just beyond it", Color(1, 1.1e-5f, 0, 1), false},            // 1.21e-10
        {"one 8-bit step off", Color(1, 1 / 255.0f, 0, 1), false},
        {"alpha differs", Color(1, 0, 0, 0.5f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture t(3, 1);
        // The target stands at both ends, so a replacement that stopped at its first match would
        // fail on pixel 2.
        t.pixels32() = {red, {0, 255, 0, 255}, red};
        const std::uint64_t revision = t.revision();
        X::ReplaceColor(t, c.color, Color(0, 0, 1, 0.5f));
        // Alpha 0.5 is 127.5 in 8 bits and is expected as 128: rounded, not cut off.
        const Color32 want = c.replaced ? Color32{0, 0, 255, 128} : red;
        EXPECT_EQ(t.pixels32()[0], want);
        EXPECT_EQ(t.pixels32()[2], want);
        EXPECT_EQ(t.pixels32()[1], (Color32{0, 255, 0, 255})); // a clearly different colour is kept
        EXPECT_EQ(t.revision(), revision) << "written back without being marked for upload";
    }
}

TEST(QlTexture2DExtensionsTest, ReplaceColorLeavesAnUnreadableTextureAlone) {
    Texture t(2, 1);
    t.SetReadable(false);
    LogCapture log;
    X::ReplaceColor(t, Color::White(), Color::Black());
    EXPECT_EQ(t.pixels32()[0], Color32{});
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(QlTexture2DExtensionsTest, DuplicateReadableOfAReadableTextureCopiesItsPixels) {
    auto source = Sample();
    auto copy = X::DuplicateReadable(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->readable());
    EXPECT_EQ(copy->pixels32(), source->pixels32());
    // Must be a new object even when the source is readable: two unique_ptrs owning one texture
    // would free it twice.
    EXPECT_NE(copy.get(), source.get());
}

// Draws one quad with a texture, which sends the texture to the GPU.
struct TextureQuad : UiDrawSource {
    // Not owned; the texture must outlive the frame that draws the quad.
    const Texture* texture = nullptr;
    void BuildDrawList(UiDrawList& list) override {
        // Dividing the corner by 8 gives texture coordinates from 0 to 1: {8, 0} becomes {1, 0}.
        for (const glm::vec2 p : {glm::vec2{0, 0}, {8, 0}, {8, 8}, {0, 8}})
            list.vertices.push_back({p, p / 8.0f, Color32{}});
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            list.indices.push_back(i);
        UiBatch b;
        b.indexCount = 6;
        b.texture = texture;
        list.batches.push_back(b);
    }
};

using QlTexture2DExtensionsGlTest = test::GlSceneTest;

TEST_F(QlTexture2DExtensionsGlTest, DuplicateReadableReadsAnUnreadableTextureBackFromTheGpu) {
    auto source = Sample();
    const std::vector<Color32> original = source->pixels32();
    TextureQuad quad;
    quad.texture = source.get();
    renderer_->RegisterUiSource(&quad);
    renderer_->DrawFrame();
    // The quad is a local variable, so it is taken off the renderer before it goes out of scope.
    renderer_->UnregisterUiSource(&quad);

    // Now only the GPU holds the pixels; the CPU side is stale and resized.
    source->SetReadable(false);
    // With the CPU side at 1 x 1, a 4 x 2 result can only have come from the GPU.
    source->Resize(1, 1);
    auto copy = QlTexture2DExtensions::DuplicateReadable(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->readable());
    EXPECT_EQ(copy->width(), 4);
    EXPECT_EQ(copy->height(), 2);
    EXPECT_EQ(copy->pixels32(), original);
    EXPECT_EQ(source->width(), 1) << "the source is left as it was";
}

TEST_F(QlTexture2DExtensionsGlTest, DuplicateReadableOfATextureWithNoPixelsAnywhereIsRefused) {
    Texture never(2, 2);
    never.SetName("ghost");
    never.SetReadable(false);
    LogCapture log;
    EXPECT_EQ(QlTexture2DExtensions::DuplicateReadable(never), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    // The single entry is the renderer's own: DuplicateReadable returns null without adding a
    // second message.
    EXPECT_EQ(log.Entries()[0].text, "Renderer: cannot read the texture ghost: it was never sent to the GPU");
}

} // namespace
} // namespace th
