// The multisampled 3D pass: its resolve into the frame and the camera's depth
// texture copied from it, against the same scene drawn without multisampling.
#include <cmath>
#include <vector>

#include <epoxy/gl.h>

#include "GlFixture.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace th::test {
namespace {

class MultisampleTest : public GlSceneTest {
protected:
    void SetUp() override {
        GlSceneTest::SetUp();
        if (IsSkipped()) return;
        box_ = Mesh::Box(glm::vec3(1.0f));
        white_ = Material::Create(Material::Kind::Unlit, Color::White());
        SceneObject* o = scene_->CreateObject("Box");
        // Turned, so its edges cross pixels and its faces slope in depth.
        o->transform().SetPositionAndRotation({0, 0, 6}, Math::Euler(25, 35, 10));
        o->transform().SetLocalScale(glm::vec3(2.5f));
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = box_.get();
        r->materials = {white_.get()};
    }
    void TearDown() override {
        GlSceneTest::TearDown();
        box_.reset();
    }

    std::unique_ptr<Texture> DrawWith(int samples) {
        renderer_->SetMsaaSamples(samples);
        return Draw();
    }

    // The camera's depth texture of the last frame, one float a pixel.
    std::vector<float> DepthTexture() const {
        std::vector<float> depth(static_cast<std::size_t>(camera_->scaledPixelWidth()) * camera_->scaledPixelHeight(),
                                 -1.0f);
        const GLuint name = renderer_->depthTexture();
        EXPECT_NE(name, 0u);
        if (!name) return depth;
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return depth;
    }

    std::unique_ptr<Mesh> box_;
    std::unique_ptr<Material> white_;
};

TEST_F(MultisampleTest, TheResolveAveragesTheSamplesAtEdgesAndKeepsFlatColoursExact) {
    for (float scale : {1.0f, 0.5f}) { // at a lower scale the resolve goes through its own target
        SCOPED_TRACE(scale);
        camera_->renderScale = scale;
        const auto single = DrawWith(1);
        const auto multi = DrawWith(4);
        int inside = 0, outside = 0, between = 0, differ = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const float s = single->GetPixel(x, y).r, m = multi->GetPixel(x, y).r;
                if (m > 0.02f && m < 0.98f) ++between;
                if (s != m) ++differ;
                if (s == 1.0f && m == 1.0f) ++inside;
                if (s == 0.0f && m == 0.0f) ++outside;
            }
        }
        // Away from the edges both pictures agree to the bit; along them the
        // samples are blended (a resolve of one sample would leave none between).
        EXPECT_GT(inside, 2000);
        EXPECT_GT(outside, 2000);
        EXPECT_GT(between, 60);
        // Scaled up, every edge pixel of the smaller pass spreads over two.
        EXPECT_LT(differ, scale == 1.0f ? 1200 : 2400);
        // Unlit white on black without multisampling is 1 or 0, except where the scaling blends.
        if (scale == 1.0f) {
            EXPECT_EQ(inside + outside + differ, kWidth * kHeight);
        }
    }
}

TEST_F(MultisampleTest, TheDepthTextureOfAMultisampledFrameMatchesTheSingleSampledOne) {
    camera_->depthTextureMode |= Camera::Depth;
    // Multisampled first, so nothing of the other frame is left in the texture.
    DrawWith(4);
    const std::vector<float> multi = DepthTexture();
    DrawWith(1);
    const std::vector<float> single = DepthTexture();
    ASSERT_EQ(single.size(), multi.size());
    int box = 0, far = 0, apart = 0;
    for (std::size_t i = 0; i < single.size(); ++i) {
        if (single[i] < 1.0f) ++box;
        if (single[i] == 1.0f && multi[i] == 1.0f) ++far;
        // The first sample sits a fraction of a pixel from the centre: on a
        // sloped face the depth moves a little, at an edge it may be the other side's.
        if (std::abs(single[i] - multi[i]) > 2e-3f) ++apart;
    }
    EXPECT_GT(box, 2000);
    EXPECT_GT(far, 2000);
    EXPECT_LT(apart, 600);
}

} // namespace
} // namespace th::test
