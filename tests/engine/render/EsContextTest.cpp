// The renderer on an OpenGL ES 3.0 context (Mesa's, headless), the path a
// browser's WebGL 2 takes: the same scene draws as it does on the desktop
// context, textures read back, and MSAA asked for is taken without warnings
// (EsMultisampleTest checks its pictures).
#include <algorithm>
#include <memory>

#include "EsWorld.h"
#include "engine/render/GlPlatform.h"

namespace th::test {
namespace {

class EsContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SharedGlWindow()) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        if (!SharedEsWindow()) GTEST_SKIP() << "no OpenGL ES 3.0 context can be created here";
    }
};

TEST_F(EsContextTest, TheContextIsEsAndTheRendererTakesIt) {
    SharedEsWindow()->MakeCurrent();
    const rendering::GlVersion v = rendering::CurrentGlVersion();
    EXPECT_EQ(v.flavor, rendering::GlFlavor::Es);
    EXPECT_TRUE(rendering::GlVersionIsEnough(v));
    LogCapture log;
    World world(4);
    EXPECT_TRUE(world.renderer->ok());
    world.Draw();
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].text);
}

TEST_F(EsContextTest, TheSceneDrawsAsOnTheDesktop) {
    SharedGlWindow()->MakeCurrent();
    std::unique_ptr<Texture> desktop;
    {
        World world(1);
        desktop = world.Draw();
    }
    SharedEsWindow()->MakeCurrent();
    std::unique_ptr<Texture> es;
    {
        World world(1); // single-sampled on both: the same code path
        es = world.Draw();
    }
    SharedGlWindow()->MakeCurrent();
    ASSERT_EQ(es->width(), desktop->width());
    ASSERT_EQ(es->height(), desktop->height());
    int differing = 0, largest = 0;
    for (std::size_t i = 0; i < es->pixels32().size(); ++i) {
        const Color32 a = es->pixels32()[i], b = desktop->pixels32()[i];
        const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        largest = std::max(largest, d);
        differing += d > 2;
    }
    EXPECT_LE(differing, 20) << "largest channel difference " << largest;
    // Not a blank frame on both: the sky, the ground, the box, the quad.
    int distinct = 0;
    for (std::size_t i = 1; i < desktop->pixels32().size(); ++i)
        distinct += desktop->pixels32()[i].r != desktop->pixels32()[i - 1].r;
    EXPECT_GT(distinct, 500);
}

TEST_F(EsContextTest, AnUploadedTextureReadsBackAtItsUploadedSize) {
    SharedEsWindow()->MakeCurrent();
    World world(1);
    const std::vector<Color32> original = world.checker->pixels32();
    world.Draw();
    world.checker->SetReadable(false);
    world.checker->Resize(1, 1);
    Texture back;
    ASSERT_TRUE(Renderer::ReadTexture(*world.checker, back));
    EXPECT_EQ(back.width(), 4);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(back.pixels32(), original);
}

} // namespace
} // namespace th::test
