// The camera's sky gradient: behind everything the scene draws, bottom colour
// to top colour over the height of the picture.
#include "GlFixture.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace th::test {
namespace {

TEST_F(GlSceneTest, TheSkyGradientFillsOnlyWhatTheSceneLeavesEmpty) {
    const Color bottom(0.2f, 0.4f, 0.6f), top(0.8f, 0.6f, 0.2f);
    camera_->clearMode = Camera::ClearMode::Gradient;
    camera_->backgroundColor = bottom;
    camera_->backgroundTopColor = top;
    const std::unique_ptr<Mesh> box = Mesh::Box(glm::vec3(1.0f));
    const std::unique_ptr<Material> red = Material::Create(Material::Kind::Unlit, Color(1, 0, 0));
    SceneObject* o = scene_->CreateObject("Box");
    o->transform().SetPosition({0, 0, 5});
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = box.get();
    r->materials = {red.get()};
    for (int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        renderer_->SetMsaaSamples(samples);
        const auto frame = Draw();
        const auto near = [](Color a, Color b) {
            return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
        };
        EXPECT_TRUE(near(frame->GetPixel(kWidth / 2, kHeight / 2), Color(1, 0, 0)));
        EXPECT_TRUE(near(frame->GetPixel(2, 0), bottom));
        EXPECT_TRUE(near(frame->GetPixel(2, kHeight - 1), top));
        // Smooth in between: halfway up is halfway between the two.
        const Color mid = frame->GetPixel(2, kHeight / 2);
        EXPECT_NEAR(mid.r, (bottom.r + top.r) / 2, 0.03f);
        EXPECT_NEAR(mid.b, (bottom.b + top.b) / 2, 0.03f);
    }
    scene_.reset(); // before the mesh and material it draws
}

} // namespace
} // namespace th::test
