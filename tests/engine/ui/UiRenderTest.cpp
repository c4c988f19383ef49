/*
 * Draws the interface through the real Renderer and reads the picture back, so layout, drawing and
 * input are checked against the same pixels. SetUp needs a GL context and skips the test without
 * one; MakeScene then builds a scene of the wanted size, and a frame must run before the pixels
 * are read. One test compares a button's pixels with its reported rectangle and taps it, the other
 * loads a whole gallery scene and saves its picture.
 */
#include <cstdlib>
#include <filesystem>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/input/WidgetLocator.h"
#include "engine/render/GlFixture.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace th::test {

// Drawing through the real renderer, when this machine can make a GL context.
class UiRender : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = SharedGlWindow();
        if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        // The context has to be current before MakeScene creates a renderer that draws with it.
        window_->MakeCurrent();
        Input::Reset();
    }
    void TearDown() override {
        scene_.reset();
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
        Input::Reset();
    }
    // The scene owns the renderer, so the returned reference and renderer_ last only as long as
    // scene_. Calling this again replaces both.
    Renderer& MakeScene(int w, int h) {
        Screen::SetSize(w, h);
        scene_ = std::make_unique<Scene>();
        scene_->AddSystem(std::make_unique<InputSystem>());
        renderer_ = scene_->AddSystem(std::make_unique<Renderer>(*scene_));
        // With one sample per pixel an edge is not blended, so pixels close to it keep a pure
        // colour.
        renderer_->SetMsaaSamples(1);
        return *renderer_;
    }
    // Fractions are cut off and rows follow one another: (50.9, 150) on a 312-wide picture reads
    // index 150 * 312 + 50 = 46850. The point must lie inside the picture, as nothing checks it
    // here.
    static Color32 At(const Texture& t, glm::vec2 p) {
        return t.pixels32()[static_cast<std::size_t>(p.y) * t.width() + static_cast<std::size_t>(p.x)];
    }

    Window* window_ = nullptr;
    std::unique_ptr<Scene> scene_;
    Renderer* renderer_ = nullptr;
};

TEST_F(UiRender, AButtonIsDrawnWhereItsRectSays) {
    Renderer& r = MakeScene(312, 672); // a quarter of the reference screen
    ASSERT_TRUE(r.ok());
    SceneObject* cam = scene_->CreateObject("Camera");
    cam->AddComponent<Camera>()->backgroundColor = Color::Black();
    SceneObject* root = scene_->CreateObject("Canvas");
    root->AddComponent<Canvas>();
    SceneObject* b = scene_->CreateObject("Button", root);
    auto* rt = b->AddComponent<RectTransform>();
    // Anchors and pivot share the {0, 0} corner, so the position is that corner's offset. The
    // canvas scales by 312 / 1248 = 1/4, which turns 200 into 50 and 400 into 100.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({400, 160});
    rt->SetAnchoredPosition({200, 600});
    b->AddComponent<Image>()->SetColor(Color(1, 0, 0, 1));
    b->AddComponent<Button>();
    scene_->Frame(1.0f / 60);
    Texture shot;
    ASSERT_TRUE(r.ReadPixels(shot));
    const UiRect want = rt->GetScreenRect(); // (50, 150) 100 x 40 pixels
    EXPECT_NEAR(want.x, 50, 1e-3f);
    EXPECT_NEAR(want.width, 100, 1e-3f);
    // The points are (51, 151), (149, 189) and (100, 170), just within two opposite corners and in
    // the middle. A shifted or shrunken button misses at least one.
    const glm::vec2 inside[] = {want.min() + glm::vec2(1), want.max() - glm::vec2(1), want.center()};
    for (glm::vec2 p : inside) {
        EXPECT_GT(At(shot, p).r, 200) << p.x << "," << p.y;
        EXPECT_LT(At(shot, p).g, 40);
    }
    // Two pixels beyond the same corners and above the top edge: (48, 148), (152, 192) and (100,
    // 192). These catch a button drawn too large.
    const glm::vec2 outside[] = {
        want.min() - glm::vec2(2), want.max() + glm::vec2(2), {want.center().x, want.y + want.height + 2}};
    for (glm::vec2 p : outside)
        EXPECT_LT(At(shot, p).r, 40) << p.x << "," << p.y;
    // And a tap where the locator says clicks it.
    int clicks = 0;
    b->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    std::string why;
    auto at = WidgetLocator::Find(*b, why);
    ASSERT_TRUE(at) << why;
    // Press and release each get a frame, so the button sees them one after the other.
    Input::TouchDown(0, *at);
    scene_->Frame(1.0f / 60);
    Input::TouchUp(0);
    scene_->Frame(1.0f / 60);
    EXPECT_EQ(clicks, 1);
}

// Renders the widget gallery at the reference size. The screenshot goes to
// $TH_GALLERY_PNG (default: the system's temp folder) to be looked at.
TEST_F(UiRender, GalleryRenders) {
    Renderer& r = MakeScene(1248, 2688);
    ASSERT_TRUE(r.ok());
    // Capturing has to start before the load for its messages to be counted.
    LogCapture log;
    ASSERT_TRUE(LoadScene(*scene_, "scenes/Gallery"));
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    // Each captured entry fails the test with its own text, whatever its level.
    for (const auto& e : log.Entries())
        ADD_FAILURE() << e.text;
    // A crate under the world-space label.
    SceneObject* crate = scene_->Find("Crate");
    ASSERT_NE(crate, nullptr);
    // The renderer component keeps plain pointers to the mesh and material, and the scene lives on
    // until TearDown, after this function's locals are gone. Static storage keeps both alive past
    // that.
    static std::unique_ptr<Mesh> box = Mesh::Box(glm::vec3(0.4f));
    static Material wood;
    wood.color = Color::FromHex(0xB07A45);
    auto* mr = crate->AddComponent<MeshRenderer>();
    mr->mesh = box.get();
    mr->materials = {&wood};
    for (int i = 0; i < 3; ++i)
        scene_->Frame(1.0f / 60);
    Texture shot;
    ASSERT_TRUE(r.ReadPixels(shot));
    // The primary button shows its warm orange at its centre.
    std::string why;
    SceneObject* playObject = scene_->Find("Gallery/Buttons/Play");
    ASSERT_NE(playObject, nullptr);
    auto play = WidgetLocator::Find(*playObject, why);
    ASSERT_TRUE(play) << why;
    const Color32 c = At(shot, *play + glm::vec2(0, -40));
    EXPECT_GT(c.r, 220);
    EXPECT_GT(c.g, 120);
    EXPECT_LT(c.b, 90);
    // The result is null when the variable is unset, so it is tested before a string is made from
    // it.
    const char* env = std::getenv("TH_GALLERY_PNG");
    const std::string file = env ? env : (std::filesystem::temp_directory_path() / "th_gallery.png").string();
    EXPECT_TRUE(shot.SavePng(file));
}

} // namespace th::test
