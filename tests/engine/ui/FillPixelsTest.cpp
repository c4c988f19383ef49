// Where the look is the behaviour: the drawn pixels of small offscreen
// widgets against what the rule says (which columns a bar fills, which side
// a text hugs).
#include "UiFixture.h"
#include "engine/render/GlFixture.h"

namespace th::test {
namespace {

// A quarter of the reference screen: the canvas scale is 0.25, so 400 units
// are 100 pixels.
class UiPixels : public ::testing::Test {
protected:
    static constexpr int kW = 312, kH = 672;
    void SetUp() override {
        window_ = SharedGlWindow();
        if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        window_->MakeCurrent();
        Input::Reset();
        Screen::SetSize(kW, kH);
        scene_ = std::make_unique<Scene>();
        scene_->AddSystem(std::make_unique<InputSystem>());
        renderer_ = scene_->AddSystem(std::make_unique<Renderer>(*scene_));
        renderer_->SetMsaaSamples(1);
        ASSERT_TRUE(renderer_->ok());
        scene_->CreateObject("Camera")->AddComponent<Camera>()->backgroundColor = Color::Black();
        canvas_ = scene_->CreateObject("Canvas");
        canvas_->AddComponent<Canvas>();
    }
    void TearDown() override {
        scene_.reset();
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
        Input::Reset();
    }
    // A white-on-black widget whose lower-left corner is at pixel (px, py), w x h pixels.
    RectTransform* Place(const char* name, int px, int py, int w, int h) {
        SceneObject* o = scene_->CreateObject(name, canvas_);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({w * 4.0f, h * 4.0f});
        rt->SetAnchoredPosition({px * 4.0f, py * 4.0f});
        return rt;
    }
    const Texture& Shoot() {
        scene_->Frame(1.0f / 60);
        EXPECT_TRUE(renderer_->ReadPixels(shot_));
        return shot_;
    }
    bool Lit(int x, int y) const {
        return shot_.pixels32()[static_cast<std::size_t>(y) * shot_.width() + static_cast<std::size_t>(x)].r > 128;
    }

    Window* window_ = nullptr;
    std::unique_ptr<Scene> scene_;
    Renderer* renderer_ = nullptr;
    SceneObject* canvas_ = nullptr;
    Texture shot_;
};

// A 100 x 100 pixel image at (100, 300) filled 0.3 in each way: the lit pixel
// columns (or rows) are exactly the 30 at the origin's side.
TEST_F(UiPixels, LinearFillsLightTheirShareFromTheirOrigin) {
    using FM = Image::FillMethod;
    struct Case {
        FM method;
        int origin;
        int first, last; // the lit span along the fill's axis, in pixels of the image
    };
    const Case cases[] = {
        {FM::Horizontal, 0, 0, 29},
        {FM::Horizontal, 1, 70, 99},
        {FM::Vertical, 0, 0, 29},
        {FM::Vertical, 1, 70, 99},
    };
    Image* img = Place("Bar", 100, 300, 100, 100)->object().AddComponent<Image>();
    img->type = Image::Type::Filled;
    img->SetFillAmount(0.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + " from " + std::to_string(c.origin));
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        Shoot();
        const bool horizontal = c.method == FM::Horizontal;
        int first = -1, last = -1;
        for (int i = 0; i < 100; ++i) {
            // Across the middle of the other axis.
            const bool lit = horizontal ? Lit(100 + i, 350) : Lit(150, 300 + i);
            if (lit && first < 0) first = i;
            if (lit) last = i;
            // Every lit span is solid.
            if (first >= 0 && i > first && i <= c.last) {
                EXPECT_TRUE(lit) << i;
            }
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        // Nothing outside the image.
        EXPECT_FALSE(Lit(99, 350));
        EXPECT_FALSE(Lit(200, 350));
    }
}

// A radial fill of a quarter lights one quadrant: which one follows the origin
// and the hand's direction.
TEST_F(UiPixels, RadialQuarterLightsTheQuadrantAfterItsOrigin) {
    struct Case {
        int origin;
        bool clockwise;
        int qx, qy; // the lit quadrant: 0 left / bottom, 1 right / top
    };
    const Case cases[] = {
        {0, true, 0, 0}, {0, false, 1, 0}, {1, true, 1, 0}, {2, true, 1, 1}, {3, true, 0, 1}, {3, false, 0, 0},
    };
    Image* img = Place("Dial", 100, 300, 100, 100)->object().AddComponent<Image>();
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Radial360;
    img->SetFillAmount(0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.origin) + (c.clockwise ? " clockwise" : " counter-clockwise"));
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        Shoot();
        for (int qx = 0; qx < 2; ++qx) {
            for (int qy = 0; qy < 2; ++qy) {
                EXPECT_EQ(Lit(100 + 25 + 50 * qx, 300 + 25 + 50 * qy), qx == c.qx && qy == c.qy) << qx << "," << qy;
            }
        }
    }
}

// Text hugs the side its alignment names: the lit columns of a word start at
// the left edge, end at the right edge, or centre in the box.
TEST_F(UiPixels, TextAlignmentPutsTheInkWhereItSays) {
    Text* t = Place("Label", 40, 300, 200, 60)->object().AddComponent<Text>();
    t->fontSize = 120; // 30 pixels
    t->SetText("Wood");
    for (int col = 0; col < 3; ++col) {
        SCOPED_TRACE(col);
        t->alignment = static_cast<TextAnchor>(3 + col); // the middle row
        Shoot();
        int first = -1, last = -1;
        for (int x = 0; x < kW; ++x) {
            bool any = false;
            for (int y = 300; y < 360; ++y)
                any = any || Lit(x, y);
            if (any && first < 0) first = x;
            if (any) last = x;
        }
        ASSERT_GE(first, 0);
        const float ink = static_cast<float>(last - first + 1);
        EXPECT_GT(ink, 40);
        EXPECT_LT(ink, 120);
        const float want = col == 0 ? 40 : col == 1 ? 140 - ink / 2 : 240 - ink;
        EXPECT_NEAR(first, want, 4);
        EXPECT_GE(first, 40);
        EXPECT_LE(last, 240);
    }
}

} // namespace
} // namespace th::test
