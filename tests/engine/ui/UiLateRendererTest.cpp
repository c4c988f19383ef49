// The interface may exist before the renderer does (a canvas built while the
// scene loads, the renderer added after): it is drawn all the same.
#include "UiFixture.h"
#include "engine/render/GlFixture.h"
#include "engine/render/Renderer.h"

namespace th::test {

TEST(UiLateRenderer, ACanvasMadeBeforeTheRendererIsDrawn) {
    Window* window = SharedGlWindow();
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
    window->MakeCurrent();
    Screen::SetSize(312, 672);
    {
        Scene scene;
        SceneObject* root = scene.CreateObject("Canvas");
        root->AddComponent<Canvas>();
        SceneObject* box = scene.CreateObject("Box", root);
        auto* rt = box->AddComponent<RectTransform>();
        rt->SetSizeDelta({400, 400});
        box->AddComponent<Image>()->SetColor(Color(1, 0, 0, 1));
        ASSERT_NE(scene.GetSystem<UiSystem>(), nullptr) << "the interface is there first";
        Renderer* r = scene.AddSystem(std::make_unique<Renderer>(scene));
        r->SetMsaaSamples(1);
        ASSERT_TRUE(r->ok());
        scene.CreateObject("Camera")->AddComponent<Camera>()->backgroundColor = Color::Black();
        scene.Frame(1.0f / 60);
        Texture shot;
        ASSERT_TRUE(r->ReadPixels(shot));
        const Color32 centre = shot.pixels32()[static_cast<std::size_t>(336) * shot.width() + 156];
        EXPECT_GT(centre.r, 200);
        EXPECT_LT(centre.g, 40);
    }
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
}

} // namespace th::test
