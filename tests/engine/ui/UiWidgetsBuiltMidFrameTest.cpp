// A screen built by game code during a frame (the first canvas of the
// scene, made in an Update) is in that frame's picture, not the next one's.
#include "UiFixture.h"
#include "engine/render/GlFixture.h"
#include "engine/render/Renderer.h"

namespace th::test {
namespace {

// Adding the canvas is also what brings the UiSystem into the scene, so the system first appears
// while a frame is already running.
class ScreenBuilder : public Component {
protected:
    void Update() override {
        if (built_) return;
        // Update runs every frame; the flag keeps later ones from adding another canvas.
        built_ = true;
        SceneObject* root = scene().CreateObject("Canvas");
        root->AddComponent<Canvas>();
        SceneObject* box = scene().CreateObject("Box", root);
        box->AddComponent<RectTransform>()->SetSizeDelta({400, 400});
        box->AddComponent<Image>()->SetColor(Color(1, 0, 0, 1));
    }

private:
    bool built_ = false;
};

TEST(UiBuiltMidFrame, TheFirstCanvasMadeInAnUpdateIsDrawnInThatFrame) {
    Window* window = SharedGlWindow();
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
    window->MakeCurrent();
    Screen::SetSize(312, 672);
    {
        // The inner block destroys the scene and its renderer before the screen size is put back.
        Scene scene;
        Renderer* r = scene.AddSystem(std::make_unique<Renderer>(scene));
        r->SetMsaaSamples(1);
        ASSERT_TRUE(r->ok());
        scene.CreateObject("Camera")->AddComponent<Camera>()->backgroundColor = Color::Black();
        scene.CreateObject("Builder")->AddComponent<ScreenBuilder>();
        // Proves that the system found after the frame came from the Update and not from the
        // setup.
        ASSERT_EQ(scene.GetSystem<UiSystem>(), nullptr) << "no interface before the frame";
        // Exactly one frame runs, since a second would hide a late drawing.
        scene.Frame(1.0f / 60);
        ASSERT_NE(scene.GetSystem<UiSystem>(), nullptr);
        Texture shot;
        ASSERT_TRUE(r->ReadPixels(shot));
        // Pixel (156, 336) is the middle of the 312 x 672 screen, inside the box, which is 400 / 4
        // = 100 pixels wide.
        const Color32 centre = shot.pixels32()[static_cast<std::size_t>(336) * shot.width() + 156];
        EXPECT_GT(centre.r, 200);
        EXPECT_LT(centre.g, 40);
    }
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
}

} // namespace
} // namespace th::test
