#include <cstdlib>
#include <string>

#include "GlFixture.h"
#include "engine/data/Assets.h"
#include "engine/render/CurvedWorldController.h"
#include "engine/render/HeightFieldIsland.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace th::test {
namespace {

// The island scene file loads, draws at the reference size and looks like an
// island: grass under the play camera's focus, sea around it, sky at the top.
// TH_ISLAND_PNG names a file to keep the picture.
TEST(IslandScene, LoadsAndDrawsGrassSeaAndSky) {
    Window* window = SharedGlWindow();
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
    window->MakeCurrent();
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    Assets::SetRoot(TH_ASSETS_DIR);
    {
        Scene scene;
        LogCapture log;
        ASSERT_TRUE(LoadScene(scene, std::string(TH_ASSETS_DIR) + "/scenes/Island.json"));
        // Preview props (trees, rocks, a hut) to judge light and shadows by.
        if (std::getenv("TH_ISLAND_PROPS")) {
            ASSERT_TRUE(LoadScene(scene, std::string(TH_ASSETS_DIR) + "/scenes/IslandProps.json"));
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        Renderer* renderer = scene.AddSystem(std::make_unique<Renderer>(scene));
        ASSERT_TRUE(renderer->ok());
        Camera* cam = Camera::MainOf(scene);
        ASSERT_NE(cam, nullptr);
        auto* island = scene.Find("Island")->GetComponent<HeightFieldIsland>();
        ASSERT_NE(island, nullptr);
        ASSERT_NE(island->mesh(), nullptr);
        EXPECT_TRUE(island->IsLand({0, 0}));
        EXPECT_FLOAT_EQ(island->HeightAt({0, 0}), 0.0f);
        EXPECT_FALSE(island->IsLand({0, 50}));

        scene.Frame(1.0f / 60.0f);
        Texture shot;
        ASSERT_TRUE(renderer->ReadPixels(shot));
        if (const char* keep = std::getenv("TH_ISLAND_PNG")) shot.SavePng(keep);
        EXPECT_EQ(shot.width(), Screen::kReferenceWidth);
        EXPECT_EQ(shot.height(), Screen::kReferenceHeight);

        // Pixels of known places, through the same bend the shaders apply.
        auto* bend = scene.Find("Curved World")->GetComponent<CurvedWorldController>();
        ASSERT_NE(bend, nullptr);
        const glm::vec3 eye = cam->transform().position();
        auto pixelOf = [&](glm::vec3 world) {
            const glm::vec3 p = cam->WorldToScreenPoint(bend->Bend(world, eye));
            return shot.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
        };
        // Grass beside the character's spot.
        const Color ground = pixelOf({5, 0, -6});
        EXPECT_GT(ground.g, ground.r + 0.1f) << ground.ToHtml();
        EXPECT_GT(ground.g, ground.b + 0.2f) << ground.ToHtml();
        // The sea past the far coast: turquoise, green and blue well above red.
        const Color sea = pixelOf({0, -0.45f, 42});
        EXPECT_GT(sea.b, sea.r + 0.3f) << sea.ToHtml();
        EXPECT_GT(sea.g, sea.r + 0.3f) << sea.ToHtml();
        // The bend drops the horizon: sky along the top row.
        const Color sky = shot.GetPixel(Screen::kReferenceWidth / 2, Screen::kReferenceHeight - 4);
        EXPECT_GT(sky.b, 0.8f) << sky.ToHtml();
        EXPECT_GT(renderer->stats().shadowDrawCalls, 0);
    }
    Assets::UnloadAll();
}

} // namespace
} // namespace th::test
