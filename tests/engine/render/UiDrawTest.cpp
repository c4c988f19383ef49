/*
 * Hands small hand-made UI draw lists to the renderer and checks what comes back: pixels, per-draw
 * counters, a logged error or a saved picture. A test registers a source by address, and drawing
 * calls its BuildDrawList, which fills in vertices, indices and the batches that cut the indices
 * into draw calls. Positions are screen pixels counted from the bottom left. Some tests draw a
 * second time to show what is not sent again, or what is gone once the source is unregistered.
 */
#include <cstdio>
#include <string>

#include "GlFixture.h"

namespace th::test {
namespace {

// Quads given in pixels, each its own batch with an optional clip.
struct QuadSource : UiDrawSource {
    struct Quad {
        glm::vec4 rect; // x, y, w, h
        Color32 color;
        // Given as x, y, width, height. A quad that keeps this default of negative width and
        // height is drawn whole.
        glm::ivec4 clip{0, 0, -1, -1};
        const Texture* texture = nullptr;
        bool alphaOnly = false;
    };
    std::vector<Quad> quads;
    int builds = 0;
    void BuildDrawList(UiDrawList& list) override {
        ++builds;
        for (const Quad& q : quads) {
            // Both offsets are taken before anything is pushed, so they point at this quad's own
            // data: the second quad gets base 4 and first 6, and its indices become 4, 5, 6, 4, 6,
            // 7.
            const auto base = static_cast<std::uint32_t>(list.vertices.size());
            const auto first = static_cast<std::uint32_t>(list.indices.size());
            // The rect's z and w hold width and height, so {20, 30, 40, 40} spans 20 to 60 across
            // and 30 to 70 up.
            const float x0 = q.rect.x, y0 = q.rect.y, x1 = q.rect.x + q.rect.z, y1 = q.rect.y + q.rect.w;
            list.vertices.push_back({{x0, y0}, {0, 0}, q.color});
            list.vertices.push_back({{x1, y0}, {1, 0}, q.color});
            list.vertices.push_back({{x1, y1}, {1, 1}, q.color});
            list.vertices.push_back({{x0, y1}, {0, 1}, q.color});
            // Two triangles that share the diagonal from corner 0 to corner 2.
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                list.indices.push_back(base + i);
            UiBatch b;
            b.firstIndex = first;
            b.indexCount = 6;
            b.clip = q.clip;
            b.texture = q.texture;
            b.alphaOnlyTexture = q.alphaOnly;
            list.batches.push_back(b);
        }
    }
};

// Compares each colour channel on its own and leaves alpha out. The default tolerance is about
// five steps of 255, which absorbs rounding on the way through the framebuffer.
bool Near(const Color& a, const Color& b, float tol = 0.02f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

using UiDrawTest = GlSceneTest;

TEST_F(UiDrawTest, ScreenSpaceQuadsLandOnTheirPixelsWithTheirColourAndClip) {
    QuadSource src;
    // A red square at (20..60, 30..70), origin bottom left.
    src.quads.push_back({{20, 30, 40, 40}, {255, 0, 0, 255}});
    // A green band clipped to x 100..120 of its 90..150.
    src.quads.push_back({{90, 200, 60, 20}, {0, 255, 0, 255}, {100, 0, 20, kHeight}});
    // Half-transparent blue over the red: straight alpha.
    src.quads.push_back({{40, 50, 10, 10}, {0, 0, 255, 128}});
    renderer_->RegisterUiSource(&src);
    const auto t = Draw();

    EXPECT_TRUE(Near(t->GetPixel(21, 31), Color(1, 0, 0)));
    EXPECT_TRUE(Near(t->GetPixel(58, 68), Color(1, 0, 0)));
    EXPECT_TRUE(Near(t->GetPixel(18, 31), Color::Black())); // left of it
    EXPECT_TRUE(Near(t->GetPixel(21, 71), Color::Black())); // above it: y grows upwards
    EXPECT_TRUE(Near(t->GetPixel(110, 210), Color(0, 1, 0)));
    EXPECT_TRUE(Near(t->GetPixel(95, 210), Color::Black())) << "outside the clip";
    EXPECT_TRUE(Near(t->GetPixel(125, 210), Color::Black())) << "outside the clip";
    // The blue comes later in the list, so it blends over the red: an alpha of 128/255 leaves
    // 127/255 of the red.
    EXPECT_TRUE(Near(t->GetPixel(45, 55), Color(127 / 255.0f, 0, 128 / 255.0f), 0.03f));
    // One draw call for each of the three batches.
    EXPECT_EQ(renderer_->stats().uiDrawCalls, 3);

    // The renderer holds the address of a local, so the source is taken off before it goes out of
    // scope. The next picture must show no trace of it.
    renderer_->UnregisterUiSource(&src);
    const auto after = Draw();
    EXPECT_TRUE(Near(after->GetPixel(21, 31), Color::Black()));
}

TEST_F(UiDrawTest, AlphaOnlyTextureMasksTheVertexColour) {
    // Two texels stretched over 100 pixels: x 20 falls in the opaque left one and x 80 in the
    // clear right one. Point filtering keeps the two alphas from mixing.
    Texture atlas(2, 1);
    atlas.filter = Texture::Filter::Point;
    atlas.pixels32()[0] = {0, 0, 0, 255}; // colour ignored, alpha kept
    atlas.pixels32()[1] = {255, 0, 0, 0};
    atlas.Apply();
    QuadSource src;
    src.quads.push_back({{0, 0, 100, 100}, {255, 255, 0, 255}, {0, 0, -1, -1}, &atlas, true});
    renderer_->RegisterUiSource(&src);
    const auto t = Draw();
    EXPECT_TRUE(Near(t->GetPixel(20, 50), Color(1, 1, 0)));
    EXPECT_TRUE(Near(t->GetPixel(80, 50), Color::Black()));
    // The counters cover the latest draw, not a running total, which is why the second draw can be
    // expected to read 0.
    EXPECT_EQ(renderer_->stats().textureUploads, 1);
    Draw();
    EXPECT_EQ(renderer_->stats().textureUploads, 0) << "an unchanged texture is not sent again";
    EXPECT_EQ(renderer_->stats().uiUploads, 0) << "an unchanged draw list is not sent again";
    renderer_->UnregisterUiSource(&src);
}

// A texture whose pixels are still being written elsewhere (a font's glyph
// workers) is sent only once they are: the upload waits for its writers.
TEST_F(UiDrawTest, ATextureIsSentOnceItsWritersAreDone) {
    Texture atlas(1, 1);
    atlas.filter = Texture::Filter::Point;
    atlas.pixels32()[0] = {255, 0, 0, 255};
    int waits = 0;
    // The "writer" finishes when waited for: green, not the red it started as.
    atlas.SetWriters([&] {
        // Changing the pixels inside the wait is what makes the order visible: an upload that read
        // them before waiting would show red.
        ++waits;
        atlas.pixels32()[0] = {0, 255, 0, 255};
    });
    atlas.Apply();
    QuadSource src;
    src.quads.push_back({{0, 0, 100, 100}, {255, 255, 255, 255}, {0, 0, -1, -1}, &atlas});
    renderer_->RegisterUiSource(&src);
    const auto t = Draw();
    EXPECT_TRUE(Near(t->GetPixel(50, 50), Color(0, 1, 0)));
    EXPECT_EQ(waits, 1);
    Draw();
    EXPECT_EQ(waits, 1) << "an unchanged texture is not sent, so nothing waits";
    renderer_->UnregisterUiSource(&src);
}

TEST_F(UiDrawTest, AListIndexingPastItsVerticesIsSkippedWithAnError) {
    struct Broken : UiDrawSource {
        void BuildDrawList(UiDrawList& list) override {
            list.vertices.push_back({{0, 0}, {0, 0}, {255, 255, 255, 255}});
            // Only index 0 has a vertex; 1 and 2 point past the end of the list.
            list.indices = {0, 1, 2};
            list.batches.push_back(UiBatch{nullptr, 0, 3});
        }
    } broken;
    renderer_->RegisterUiSource(&broken);
    // Capture starts after registration, so the error has to come from the draw itself.
    LogCapture log;
    Draw();
    EXPECT_TRUE(log.Contains("UI draw list indexes past its vertices", LogLevel::Error));
    EXPECT_EQ(renderer_->stats().uiDrawCalls, 0);
}

TEST_F(UiDrawTest, ScreenshotIsTheScreenSizeAndMatchesTheFrame) {
    struct Case {
        int w, h;
    };
    // The odd sides of 123 x 77 would expose a picture size rounded to an even number or to a
    // multiple of four.
    for (const Case c :
         {Case{kWidth, kHeight}, Case{Screen::kReferenceWidth, Screen::kReferenceHeight}, Case{123, 77}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The size is set before the frame runs, so the frame and the screenshot both use it.
        Screen::SetSize(c.w, c.h);
        QuadSource src;
        src.quads.push_back({{0, 0, 10, 10}, {0, 255, 0, 255}}); // bottom-left corner
        renderer_->RegisterUiSource(&src);
        scene_->Frame(1.0f / 60.0f);
        const std::string file = ::testing::TempDir() + "shot.png";
        ASSERT_TRUE(renderer_->SaveScreenshot(file));
        auto png = Texture::LoadFile(file);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width(), c.w);
        EXPECT_EQ(png->height(), c.h);
        EXPECT_TRUE(Near(png->GetPixel(2, 2), Color(0, 1, 0))) << "rows keep the bottom-left origin";
        // Three rows below the top edge, far above the ten-pixel square. A picture saved upside
        // down would fail both this check and the one before it.
        EXPECT_TRUE(Near(png->GetPixel(2, c.h - 3), Color::Black()));
        // Each round writes the same file name, so removing it keeps a later round from loading an
        // earlier picture.
        std::remove(file.c_str());
        renderer_->UnregisterUiSource(&src);
    }
}

TEST_F(UiDrawTest, OnDemandDrawingDrawsOnlyWhenThePictureIsAskedFor) {
    renderer_->SetDrawOnDemand(true);
    QuadSource src;
    src.quads.push_back({{0, 0, 10, 10}, {255, 255, 255, 255}});
    renderer_->RegisterUiSource(&src);
    // Whole frames run here, yet the build count stays at 0: the source is not even asked for its
    // list until ReadPixels needs the picture.
    for (int i = 0; i < 3; ++i)
        scene_->Frame(1.0f / 60.0f);
    EXPECT_EQ(src.builds, 0);
    Texture shot;
    ASSERT_TRUE(renderer_->ReadPixels(shot));
    EXPECT_EQ(src.builds, 1);
    EXPECT_TRUE(Near(shot.GetPixel(5, 5), Color::White()));
    renderer_->UnregisterUiSource(&src);
}

} // namespace
} // namespace th::test
