// MSAA on an OpenGL ES 3.0 context (Mesa's, headless: the path of a
// browser's WebGL 2), where the 3D pass keeps its samples in renderbuffers
// and resolves colour and the camera's depth by blits, against the desktop
// context's multisampled textures and resolve programs.
//
// Both contexts are the same rasteriser with the same sample positions, so
// the samples themselves agree; what may differ is only how a pixel's samples
// become one value: the desktop's program averages in floats and rounds, a
// resolving blit may round otherwise (one step of 255), and its depth resolve
// is the driver's pick among the pixel's samples where the desktop takes the
// first (at edges only). Hence the tolerance below: one step per channel, and
// a few edge pixels beyond it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "EsWorld.h"
#include "engine/render/GlPlatform.h"

namespace th::test {
namespace {

enum class Gl { Desktop, Es };

const char* Name(Gl gl) {
    return gl == Gl::Desktop ? "desktop GL" : "GL ES";
}

Window* WindowOf(Gl gl) {
    return gl == Gl::Desktop ? SharedGlWindow() : SharedEsWindow();
}

int Channel(const Color32& c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : c.b;
}

// How two pictures of one size differ: the largest step of a channel, and the
// pixels (of those MASK lets in, all without one) more than kStep apart.
constexpr int kStep = 1;
struct Difference {
    int largest = 0;
    int beyond = 0;
};
Difference Compare(const Texture& a, const Texture& b, const std::vector<bool>* mask = nullptr) {
    Difference d;
    for (std::size_t i = 0; i < a.pixels32().size(); ++i) {
        if (mask && !(*mask)[i]) continue;
        int step = 0;
        for (int c = 0; c < 3; ++c)
            step = std::max(step, std::abs(Channel(a.pixels32()[i], c) - Channel(b.pixels32()[i], c)));
        d.largest = std::max(d.largest, step);
        d.beyond += step > kStep;
    }
    return d;
}

// A white unlit box, turned so its edges slant across the pixels, on black.
struct Edges {
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 200;

    std::unique_ptr<Mesh> box = Mesh::Box(glm::vec3(1.0f));
    std::unique_ptr<Material> white = Material::Create(Material::Kind::Unlit, Color::White());
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer* renderer = nullptr;
    Camera* camera = nullptr;

    Edges() {
        Screen::SetSize(kWidth, kHeight);
        renderer = scene->AddSystem(std::make_unique<Renderer>(*scene));
        camera = scene->CreateObject("Camera")->AddComponent<Camera>();
        camera->backgroundColor = Color::Black();
        SceneObject* o = scene->CreateObject("Box");
        o->transform().SetPositionAndRotation({0, 0, 6}, Math::Euler(25, 35, 10));
        o->transform().SetLocalScale(glm::vec3(2.5f));
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = box.get();
        r->materials = {white.get()};
    }
    ~Edges() {
        scene.reset();
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    }
    Edges(const Edges&) = delete;
    Edges& operator=(const Edges&) = delete;

    std::unique_ptr<Texture> Draw(int samples, float scale) {
        renderer->SetMsaaSamples(samples);
        camera->renderScale = scale;
        scene->Frame(0);
        auto t = std::make_unique<Texture>();
        EXPECT_TRUE(renderer->ReadPixels(*t));
        return t;
    }
};

class EsMultisampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SharedGlWindow()) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        if (!SharedEsWindow()) GTEST_SKIP() << "no OpenGL ES 3.0 context can be created here";
    }
    void TearDown() override { SharedGlWindow()->MakeCurrent(); }

    // The world drawn on GL with SAMPLES at SCALE, its depth texture on or off.
    static std::unique_ptr<Texture> DrawWorld(Gl gl, int samples, float scale, bool depth = true) {
        WindowOf(gl)->MakeCurrent();
        World world(samples);
        Camera* camera = Camera::MainOf(*world.scene);
        camera->renderScale = scale;
        if (!depth) camera->depthTextureMode = Camera::None;
        std::unique_ptr<Texture> picture = world.Draw();
        if (const char* dir = std::getenv("TH_ES_MSAA_SHOTS")) {
            picture->SavePng(std::string(dir) + "/world-" + (gl == Gl::Es ? "es" : "gl") + "-" +
                             std::to_string(samples) + "x-" + std::to_string(std::lround(scale * 100)) + ".png");
        }
        return picture;
    }
};

// Red levels strictly between black and white, and of them those near a
// quarter or three quarters (which two samples a pixel cannot give).
struct Levels {
    int between = 0, quarters = 0, flat = 0;
};
Levels LevelsOf(const Texture& t) {
    Levels l;
    for (const Color32& c : t.pixels32()) {
        if (c.r == 0 || c.r == 255) {
            ++l.flat;
            continue;
        }
        ++l.between;
        l.quarters += std::abs(c.r - 64) <= 4 || std::abs(c.r - 191) <= 4;
    }
    return l;
}

TEST_F(EsMultisampleTest, EdgesAreSmoothedWithTheSamplesAsked) {
    // A driver may give more samples than asked (Mesa's gives four for two).
    for (Gl gl : {Gl::Es, Gl::Desktop}) {
        SCOPED_TRACE(Name(gl));
        WindowOf(gl)->MakeCurrent();
        LogCapture log;
        Edges edges;
        const Levels one = LevelsOf(*edges.Draw(1, 1.0f));
        const Levels two = LevelsOf(*edges.Draw(2, 1.0f));
        const Levels four = LevelsOf(*edges.Draw(4, 1.0f));
        // One sample a pixel is all or nothing; more blend along the slanted
        // edges (about 500 pixels of edge here) and keep the rest exact.
        EXPECT_EQ(one.between, 0);
        EXPECT_GT(two.between, 100);
        EXPECT_GT(four.between, 250);
        EXPECT_GT(four.flat, Edges::kWidth * Edges::kHeight - 1200);
        // Four samples give quarters, which fewer cannot.
        EXPECT_GT(four.quarters, 100);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].text);
    }
}

TEST_F(EsMultisampleTest, TheEdgesMatchTheDesktopsAtEveryScale) {
    // At a lower scale the resolve goes through a target of the pass's size
    // (ES resolves only between rectangles of one size), then is scaled.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        std::unique_ptr<Texture> es, desktop, single;
        {
            SharedEsWindow()->MakeCurrent();
            Edges edges;
            es = edges.Draw(4, scale);
            single = edges.Draw(1, scale);
        }
        {
            SharedGlWindow()->MakeCurrent();
            Edges edges;
            desktop = edges.Draw(4, scale);
        }
        const Difference d = Compare(*es, *desktop);
        EXPECT_LE(d.beyond, 5) << "largest channel difference " << d.largest;
        // Not merely close to a single-sampled picture.
        EXPECT_GT(Compare(*es, *single).beyond, 200);
    }
}

TEST_F(EsMultisampleTest, TheWorldWithEveryPassDrawsAsTheDesktopsMultisampledWorld) {
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        const auto es = DrawWorld(Gl::Es, 4, scale);
        const auto desktop = DrawWorld(Gl::Desktop, 4, scale);
        const Difference d = Compare(*es, *desktop);
        EXPECT_LE(d.beyond, 10) << "largest channel difference " << d.largest;
        EXPECT_GT(Compare(*es, *DrawWorld(Gl::Es, 1, scale)).beyond, 150) << "the ES world is not multisampled";
    }
}

TEST_F(EsMultisampleTest, TheWaterSeesTheDepthResolvedFromTheSamples) {
    // The water's shallows and foam come from the camera's depth texture:
    // where the picture changes with the texture on, the water reads it.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        const auto desktop = DrawWorld(Gl::Desktop, 4, scale);
        const auto desktopBlind = DrawWorld(Gl::Desktop, 4, scale, false);
        std::vector<bool> water(desktop->pixels32().size());
        int waterPixels = 0;
        for (std::size_t i = 0; i < water.size(); ++i) {
            const Color32 a = desktop->pixels32()[i], b = desktopBlind->pixels32()[i];
            water[i] = a.r != b.r || a.g != b.g || a.b != b.b;
            waterPixels += water[i];
        }
        EXPECT_GT(waterPixels, scale == 1.0f ? 1500 : 1000);
        // The ES pass reads its texture from the resolve: the same water.
        const auto es = DrawWorld(Gl::Es, 4, scale);
        const Difference d = Compare(*es, *desktop, &water);
        EXPECT_LE(d.beyond, 5) << "largest channel difference in the water " << d.largest;
    }
}

TEST_F(EsMultisampleTest, SamplesBeyondTheContextsMostDrawWithItsMost) {
    for (Gl gl : {Gl::Es, Gl::Desktop}) {
        SCOPED_TRACE(Name(gl));
        WindowOf(gl)->MakeCurrent();
        const int most =
            rendering::MaxMultisampleSamples(rendering::MultisampleStoreFor(rendering::CurrentGlVersion().flavor));
        ASSERT_GE(most, 4);      // both standards promise four
        if (most >= 8) continue; // nothing beyond it to ask for
        LogCapture log;
        Edges edges;
        const auto asked = edges.Draw(8, 1.0f);
        const auto given = edges.Draw(most, 1.0f);
        EXPECT_EQ(asked->pixels32(), given->pixels32());
        EXPECT_GT(LevelsOf(*asked).between, 250);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].text);
    }
}

TEST_F(EsMultisampleTest, TheResolveProbeTellsWhatTheContextRefuses) {
    for (Gl gl : {Gl::Es, Gl::Desktop}) {
        SCOPED_TRACE(Name(gl));
        WindowOf(gl)->MakeCurrent();
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        const int most = rendering::MaxMultisampleSamples(rendering::MultisampleStore::Renderbuffers);
        std::string why;
        EXPECT_TRUE(rendering::ResolvesMultisampleRenderbuffers(most, why)) << why;
        EXPECT_TRUE(why.empty());
        // More samples than the context has: the storage is refused.
        EXPECT_FALSE(rendering::ResolvesMultisampleRenderbuffers(most + 1, why));
        EXPECT_EQ(why, "a " + std::to_string(most + 1) + "x multisampled target is incomplete (status 0x8CD6)");
        // What was bound stays bound, and no error is left behind.
        GLint read = 0, draw = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        EXPECT_EQ(static_cast<GLuint>(read), fbo);
        EXPECT_EQ(static_cast<GLuint>(draw), fbo);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
    }
}

} // namespace
} // namespace th::test
