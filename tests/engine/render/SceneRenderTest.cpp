/*
 * Draws small scenes on the shared desktop GL window, then checks them by pixels read back and by
 * the renderer's per-frame counters. Expected positions come from the camera's own projection, and
 * from the same bend function the controller exposes, so a disagreement between the CPU maths and
 * the drawn frame shows up. Each test places boxes that borrow the fixture's mesh and materials,
 * calls Draw, and compares. Scenes hold plain pointers to these assets, so a scene has to be gone
 * before the assets a test made for it. The bend formula is also tested alone, without a window.
 */
#include <cmath>
#include <cstdlib>

#include "GlFixture.h"
#include "engine/core/Math.h"
#include "engine/render/CurvedWorldController.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProceduralMesh.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

// Adds one shared box mesh and three flat colours to the base fixture. The materials are unlit, so
// a pixel can be compared with a plain colour without any light in the scene.
class SceneRenderTest : public GlSceneTest {
protected:
    void SetUp() override {
        GlSceneTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // set-up here would go on with no GL context current.
        if (IsSkipped()) return;
        box_ = Mesh::Box(glm::vec3(1.0f));
        white_ = Material::Create(Material::Kind::Unlit, Color::White());
        red_ = Material::Create(Material::Kind::Unlit, Color(1, 0, 0));
        green_ = Material::Create(Material::Kind::Unlit, Color(0, 1, 0));
    }
    void TearDown() override {
        GlSceneTest::TearDown(); // the scene goes before the assets it draws
        box_.reset();
    }
    // The mesh is one unit wide, so the scale is the box's size in world units. The renderer is
    // returned so that a test can swap its mesh or materials before the first draw.
    MeshRenderer* AddBox(glm::vec3 position, Material* material, glm::vec3 scale = glm::vec3(1.0f)) {
        SceneObject* o = scene_->CreateObject("Box");
        o->transform().SetPosition(position);
        o->transform().SetLocalScale(scale);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = box_.get();
        r->materials = {material};
        return r;
    }

    std::unique_ptr<Mesh> box_;
    std::unique_ptr<Material> white_, red_, green_;
};

TEST_F(SceneRenderTest, ABoxAppearsAtItsProjectedPixel) {
    cameraObject_->transform().SetPositionAndRotation({1, 2, -3}, Math::Euler(10, 5, 0));
    const glm::vec3 where{2.2f, 1.0f, 9.0f};
    AddBox(where, white_.get(), glm::vec3(0.4f));
    const glm::vec3 expected = camera_->WorldToScreenPoint(where);
    // The z of a screen point is the depth along the camera's forward axis, not the straight
    // distance to the eye.
    EXPECT_NEAR(expected.z, glm::dot(where - glm::vec3(1, 2, -3), cameraObject_->transform().forward()), 1e-4f);
    // At a lower render scale the 3D pass is smaller but lands on the same screen pixels.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        camera_->renderScale = scale;
        // At scale 0.5 the 160 x 320 screen gives an 80 x 160 pass, while the frame read back
        // below keeps the full width.
        EXPECT_EQ(camera_->scaledPixelWidth(), static_cast<int>(kWidth * scale));
        EXPECT_EQ(camera_->scaledPixelHeight(), static_cast<int>(kHeight * scale));
        int count = 0;
        const auto frame = Draw();
        EXPECT_EQ(frame->width(), kWidth);
        const glm::vec2 blob = BlobCentre(*frame, 0.5f, &count);
        // BlobCentre gives {-1,-1} when no pixel is bright, so the count is checked before the
        // position means anything.
        ASSERT_GT(count, 10);
        EXPECT_NEAR(blob.x, expected.x, 1.5f);
        EXPECT_NEAR(blob.y, expected.y, 1.5f);
    }
}

TEST_F(SceneRenderTest, ARayThroughAPixelHitsTheObjectPlacedOnIt) {
    cameraObject_->transform().SetPositionAndRotation({0, 5, -10}, Math::Euler(30, 0, 0));
    // The half puts the point at the centre of pixel (40, 250), the one read back after drawing.
    const glm::vec2 pixel{40.5f, 250.5f};
    const Ray ray = camera_->ScreenPointToRay(pixel);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    const glm::vec3 target = ray.GetPoint(12.0f);
    const glm::vec3 back = camera_->WorldToScreenPoint(target);
    EXPECT_NEAR(back.x, pixel.x, 0.01f);
    EXPECT_NEAR(back.y, pixel.y, 0.01f);
    // The box is put 12 units along the ray, so a bright pixel there shows that picking and
    // drawing agree. The pixel 40 columns to the right must stay background.
    AddBox(target, white_.get(), glm::vec3(0.3f));
    const auto frame = Draw();
    EXPECT_GT(frame->GetPixel(40, 250).r, 0.9f);
    EXPECT_LT(frame->GetPixel(80, 250).r, 0.1f);
    // And ScreenToWorldPoint walks the same ray.
    const glm::vec3 p = camera_->ScreenToWorldPoint({pixel.x, pixel.y, back.z});
    EXPECT_LT(glm::length(p - target), 1e-3f);
}

TEST(CurvedWorldBend, DropFollowsTheDocumentedFormula) {
    struct Case {
        float distance, size, offset, drop;
    };
    const float k = CurvedWorldController::kCurvatureScale;
    // The drop is size * k * (distance - offset) squared, and zero up to the offset. For {60, 1.5,
    // 10} the point is 50 past the flat radius, which gives 1.5 * k * 2500.
    const Case cases[] = {
        {50, 0, 0, 0},            // size 0 is flat
        {10, 2, 20, 0},           // inside the flat radius
        {20, 2, 20, 0},           // on its edge
        {30, 2, 20, 2 * k * 100}, // 10 past it
        {60, 1.5f, 10, 1.5f * k * 2500},
        {5, -1, 0, -1 * k * 25}, // negative size bends up
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CurvedWorldController::BendDrop(c.distance, c.size, c.offset), c.drop)
            << "d " << c.distance << " size " << c.size << " offset " << c.offset;
    }
    // Only the ground distance counts: height and direction do not.
    const glm::vec3 cam{3, 40, -2};
    // Both points are 30 from the camera over the ground, one along x and one along z, so each is
    // 10 past the offset of 20 and drops 2 * k * 100 whatever its height.
    const glm::vec3 a = CurvedWorldController::Bend({3 + 30, 7, -2}, cam, 2, 20);
    const glm::vec3 b = CurvedWorldController::Bend({3, -5, -2 - 30}, cam, 2, 20);
    EXPECT_NEAR(7 - a.y, 2 * k * 100, 1e-5f);
    EXPECT_NEAR(-5 - b.y, 2 * k * 100, 1e-5f);
    // The bend moves y and leaves the ground coordinates as they were.
    EXPECT_FLOAT_EQ(a.x, 33);
    EXPECT_FLOAT_EQ(b.z, -32);
}

TEST_F(SceneRenderTest, TheBendDrawsADistantObjectLowerByTheFormula) {
    cameraObject_->transform().SetPositionAndRotation({0, 0, 0}, Math::Euler(0, 0, 0));
    const glm::vec3 where{0, 0, 40};
    AddBox(where, white_.get(), glm::vec3(1.0f));
    auto* bend = scene_->CreateObject("Bend")->AddComponent<CurvedWorldController>();
    // Size 0 draws the flat reference picture with the controller already in the scene, so the two
    // frames differ in its settings alone.
    bend->curvatureSize = 0;
    const glm::vec2 flat = BlobCentre(*Draw());
    bend->curvatureSize = 4;
    bend->curvatureOffset = 10;
    const glm::vec2 bent = BlobCentre(*Draw());
    ASSERT_GT(flat.x, 0);
    ASSERT_GT(bent.x, 0);
    EXPECT_NEAR(bent.x, flat.x, 0.5f);
    const glm::vec3 expected = camera_->WorldToScreenPoint(CurvedWorldController::Bend(where, {0, 0, 0}, 4, 10));
    // Screen y grows upwards, so lower means a smaller y. The box is 30 past the offset of 10, a
    // drop of 4 * k * 900.
    EXPECT_LT(bent.y, flat.y - 10) << "drop " << CurvedWorldController::BendDrop(40, 4, 10);
    EXPECT_NEAR(bent.y, expected.y, 2.0f);
}

TEST_F(SceneRenderTest, CullingSkipsWhatIsOutOfViewButKeepsWhatTheBendBringsIn) {
    AddBox({0, 0, 8}, white_.get());   // in view
    AddBox({0, 0, -8}, white_.get());  // behind the camera
    AddBox({30, 0, 8}, white_.get());  // far to the side
    AddBox({0, 40, 60}, white_.get()); // above the view until the bend lowers it
    Draw();
    EXPECT_EQ(renderer_->stats().renderersDrawn, 1);
    auto* bend = scene_->CreateObject("Bend")->AddComponent<CurvedWorldController>();
    bend->curvatureSize = 10; // drops the high box by 36, to y 4: in view
    const auto frame = Draw();
    EXPECT_EQ(renderer_->stats().renderersDrawn, 2);
    const glm::vec3 high = camera_->WorldToScreenPoint(CurvedWorldController::Bend({0, 40, 60}, {0, 0, 0}, 10, 0));
    // The bent box has to land above the middle row, away from the box straight ahead, and still
    // inside the frame, or the pixel read below would prove nothing.
    ASSERT_GT(high.y, kHeight / 2.0f + 5);
    ASSERT_LT(high.y, kHeight);
    EXPECT_GT(frame->GetPixel(static_cast<int>(high.x), static_cast<int>(high.y)).r, 0.9f);
}

TEST_F(SceneRenderTest, SwappingTheMaterialArrayChangesTheDrawnColour) {
    MeshRenderer* r = AddBox({0, 0, 5}, red_.get());
    const glm::ivec2 c{kWidth / 2, kHeight / 2};
    auto f1 = Draw();
    EXPECT_GT(f1->GetPixel(c.x, c.y).r, 0.9f);
    EXPECT_LT(f1->GetPixel(c.x, c.y).g, 0.1f);
    // The ghost tint: copy the array, fill every slot, assign it back.
    std::vector<Ref<Material>> tinted = r->materials;
    for (auto& m : tinted)
        m = green_.get();
    r->materials = tinted;
    auto f2 = Draw();
    EXPECT_GT(f2->GetPixel(c.x, c.y).g, 0.9f);
    EXPECT_LT(f2->GetPixel(c.x, c.y).r, 0.1f);
    // A per-renderer instance leaves the shared material alone.
    Material* own = r->InstanceMaterial(0);
    ASSERT_NE(own, green_.get());
    own->color = Color(0, 0, 1);
    auto f3 = Draw();
    EXPECT_GT(f3->GetPixel(c.x, c.y).b, 0.9f);
    EXPECT_EQ(green_->color, Color(0, 1, 0));
    // Asking again returns the instance made before, so a tint set on it survives repeated calls.
    EXPECT_EQ(r->InstanceMaterial(0), own);
}

TEST_F(SceneRenderTest, TransparentSurfacesBlendOverWhatIsBehindThem) {
    // The ghost comes first in the scene; it must still draw after the opaque box.
    auto ghost = Material::Create(Material::Kind::Transparent, Color(1, 0, 0, 0.5f));
    AddBox({0, 0, 6}, ghost.get());
    AddBox({0, 0, 12}, white_.get(), glm::vec3(4.0f));
    // No light: ambient white, so the ghost's lit colour is its own.
    const auto t = Draw();
    const Color c = t->GetPixel(kWidth / 2, kHeight / 2);
    // Half red over white: red is 0.5 * 1 + 0.5 * 1 = 1, while green and blue are 0.5 * 0 + 0.5 *
    // 1 = 0.5. Drawn in scene order, the white box would not show through.
    EXPECT_NEAR(c.r, 1.0f, 0.02f);
    EXPECT_NEAR(c.g, 0.5f, 0.03f);
    EXPECT_NEAR(c.b, 0.5f, 0.03f);
    // The ghost material is a local and dies when the body ends, before TearDown runs, so the
    // scene that points at it is dropped here.
    scene_.reset();
}

TEST_F(SceneRenderTest, RenderersSharingMaterialAndMeshAreOneDrawCall) {
    struct Case {
        int redBoxes, greenBoxes, otherMeshBoxes, drawCalls;
    };
    auto cone = Mesh::Cone();
    // A draw call covers one pairing of mesh and material. {4, 0, 3, 2} shares the red material
    // but has two meshes, and {3, 3, 3, 3} has red boxes, green boxes and red cones.
    for (const Case c : {Case{12, 0, 0, 1}, Case{5, 7, 0, 2}, Case{4, 0, 3, 2}, Case{3, 3, 3, 3}}) {
        SCOPED_TRACE(std::to_string(c.redBoxes) + "/" + std::to_string(c.greenBoxes) + "/" +
                     std::to_string(c.otherMeshBoxes));
        std::vector<SceneObject*> made;
        for (int i = 0; i < c.redBoxes; ++i)
            made.push_back(&AddBox({i * 0.5f - 3, 0, 10}, red_.get(), glm::vec3(0.3f))->object());
        for (int i = 0; i < c.greenBoxes; ++i)
            made.push_back(&AddBox({i * 0.5f - 3, 1, 10}, green_.get(), glm::vec3(0.3f))->object());
        for (int i = 0; i < c.otherMeshBoxes; ++i) {
            MeshRenderer* r = AddBox({i * 0.5f - 3, -1, 10}, red_.get(), glm::vec3(0.3f));
            r->mesh = cone.get();
            made.push_back(&r->object());
        }
        Draw();
        EXPECT_EQ(renderer_->stats().sceneDrawCalls, c.drawCalls);
        EXPECT_EQ(renderer_->stats().renderersDrawn, c.redBoxes + c.greenBoxes + c.otherMeshBoxes);
        // Emptying the scene keeps one case's boxes out of the next one's counts, and leaves
        // nothing pointing at the local cone mesh.
        for (SceneObject* o : made)
            scene_->DestroyImmediate(o);
    }
}

TEST_F(SceneRenderTest, ProceduralShapesWithTheSameSettingsShareAMeshAndBatch) {
    // The renderer is given no mesh here: Rebuild supplies it from the settings, so it has to come
    // after they are set and after the renderer is added.
    auto make = [&](float x, bool shared, float height) {
        SceneObject* o = scene_->CreateObject("Cone");
        o->transform().SetPosition({x, 0, 10});
        auto* r = o->AddComponent<MeshRenderer>();
        r->materials = {red_.get()};
        auto* p = o->AddComponent<ProceduralMesh>();
        p->shape = ProceduralMesh::Shape::Cone;
        p->size = {0.5f, height, 0.5f};
        p->shared = shared;
        p->Rebuild();
        return r;
    };
    MeshRenderer* a = make(-1, true, 1);
    MeshRenderer* b = make(0, true, 1);
    MeshRenderer* c = make(1, true, 2);  // other settings
    MeshRenderer* d = make(2, false, 1); // its own
    EXPECT_EQ(a->mesh.Get(), b->mesh.Get());
    EXPECT_NE(a->mesh.Get(), c->mesh.Get());
    EXPECT_NE(a->mesh.Get(), d->mesh.Get());
    Draw();
    // One call for the pair a and b, one for c with its other height, and one for d, which has the
    // same settings as a but keeps its own mesh.
    EXPECT_EQ(renderer_->stats().sceneDrawCalls, 3);
}

TEST_F(SceneRenderTest, AnUnchangedSceneUploadsNothing) {
    Texture tex(4, 4);
    auto textured = Material::Create(Material::Kind::Lit, Color::White());
    textured->texture = &tex;
    MeshRenderer* a = AddBox({0, 0, 8}, textured.get());
    AddBox({1, 0, 8}, red_.get());
    scene_->CreateObject("Sun")->AddComponent<Light>()->transform().SetRotation(Math::Euler(50, 30, 0));
    Draw();
    EXPECT_EQ(renderer_->stats().meshUploads, 1) << "one mesh shared by two renderers";
    EXPECT_EQ(renderer_->stats().textureUploads, 1);
    // One upload carries the instance data of both boxes, although they have different materials.
    EXPECT_EQ(renderer_->stats().instanceUploads, 1);

    Draw();
    EXPECT_EQ(renderer_->stats().uploads(), 0);

    // Moving an object changes its instance data alone; the mesh and texture already on the GPU
    // stay valid.
    a->transform().SetPosition({0, 0.5f, 8});
    Draw();
    EXPECT_EQ(renderer_->stats().instanceUploads, 1);
    EXPECT_EQ(renderer_->stats().meshUploads, 0);
    EXPECT_EQ(renderer_->stats().textureUploads, 0);

    // Edits to pixels or vertices are announced by Apply. No transform has moved since the last
    // frame, so the instance data is not sent again.
    tex.SetPixel(0, 0, Color(1, 0, 0));
    tex.Apply();
    box_->positions[0].x -= 0.01f;
    box_->Apply();
    Draw();
    EXPECT_EQ(renderer_->stats().textureUploads, 1);
    EXPECT_EQ(renderer_->stats().meshUploads, 1);
    EXPECT_EQ(renderer_->stats().instanceUploads, 0);
    scene_.reset(); // before the texture it draws
}

TEST_F(SceneRenderTest, DrawingAWarmSceneAllocatesNothing) {
    for (int i = 0; i < 20; ++i)
        AddBox({i * 0.4f - 4, 0, 10}, i % 2 ? red_.get() : green_.get(), glm::vec3(0.3f));
    scene_->CreateObject("Sun")->AddComponent<Light>()->transform().SetRotation(Math::Euler(50, 30, 0));
    auto* ps = scene_->CreateObject("Sparks")->AddComponent<ParticleSystem>();
    ps->transform().SetPosition({0, 0, 6});
    ps->rateOverTime = 100;
    // These frames let buffers reach their working size and give the emitter time: 5/60 s at 100 a
    // second is about 8 particles.
    for (int i = 0; i < 5; ++i)
        scene_->Frame(1.0f / 60.0f);
    AllocationCounter counter;
    // DrawFrame is called directly, so the count covers drawing and not the scene's update.
    for (int i = 0; i < 5; ++i)
        renderer_->DrawFrame();
    EXPECT_EQ(counter.count(), 0u);
    // Shows that the measured frames had particles to draw and did not pass by being empty.
    EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(SceneRenderTest, ALitBoxCastsASoftShadowOnTheGround) {
    cameraObject_->transform().SetPositionAndRotation({0, 12, -6}, Math::Euler(60, 0, 0));
    auto lit = Material::Create(Material::Kind::Lit, Color::White());
    auto plane = Mesh::Plane({30, 30});
    MeshRenderer* ground = AddBox({0, 0, 0}, lit.get());
    ground->mesh = plane.get();
    AddBox({0, 2, 0}, lit.get(), glm::vec3(2.0f));
    Light* sun = scene_->CreateObject("Sun")->AddComponent<Light>();
    sun->transform().SetRotation(Math::LookRotation({0.5f, -1, 0})); // the shadow falls towards +x
    sun->shadowStrength = 0.8f;
    auto frame = Draw();
    // The box spans x -1..1 at height 1..3: its shadow spans x -0.5..2.5 on the ground.
    const glm::vec3 shadowed = camera_->WorldToScreenPoint({1.8f, 0, -0.5f});
    const glm::vec3 open = camera_->WorldToScreenPoint({-2.5f, 0, -0.5f});
    const float inShadow = frame->GetPixel(int(shadowed.x), int(shadowed.y)).r;
    const float inSun = frame->GetPixel(int(open.x), int(open.y)).r;
    EXPECT_LT(inShadow, inSun * 0.7f) << inShadow << " vs " << inSun;
    // With shadows off the same spot must match the sunlit one, which shows that the darkness came
    // from the shadow and not from the shading.
    sun->shadows = false;
    frame = Draw();
    EXPECT_NEAR(frame->GetPixel(int(shadowed.x), int(shadowed.y)).r, inSun, 0.03f);
    EXPECT_EQ(renderer_->stats().shadowDrawCalls, 0);
    scene_.reset();
}

TEST_F(SceneRenderTest, ABillboardFacesTheCameraWhateverItsRotation) {
    auto quad = Mesh::Quad({2, 2});
    MeshRenderer* r = AddBox({0, 0, 6}, white_.get());
    r->mesh = quad.get();
    r->transform().SetRotation(Math::Euler(0, 90, 0)); // edge-on: nothing to see
    int edgeOn = 0;
    BlobCentre(*Draw(), 0.5f, &edgeOn);
    r->object().AddComponent<Billboard>();
    int facing = 0;
    BlobCentre(*Draw(), 0.5f, &facing);
    EXPECT_LT(edgeOn, 50);
    EXPECT_GT(facing, 1000);
    scene_.reset();
}

TEST_F(SceneRenderTest, ParticlesEmitLiveAndDrawInOneCall) {
    auto* ps = scene_->CreateObject("Dust")->AddComponent<ParticleSystem>();
    // Without automatic play and with a rate of zero, particles come from Emit alone and the
    // counts are exact.
    ps->playOnAwake = false;
    ps->rateOverTime = 0;
    ps->startLifetime = 0.5f;
    ps->lifetimeRandomness = 0;
    ps->startSize = 1.0f;
    ps->endSize = 1.0f;
    ps->gravity = 0;
    ps->startSpeed = 0;
    ps->maxParticles = 10;
    ps->transform().SetPosition({0, 0, 5});
    ps->Emit(25);
    EXPECT_EQ(ps->particleCount(), 10) << "capped at maxParticles";
    Draw();
    EXPECT_EQ(renderer_->stats().particleDrawCalls, 1);
    int lit = 0;
    BlobCentre(*Draw(), 0.3f, &lit);
    EXPECT_GT(lit, 100);
    // 40 frames are about 0.67 s, longer than the 0.5 s lifetime, so every particle expires. An
    // empty system then costs no draw call.
    for (int i = 0; i < 40; ++i)
        scene_->Frame(1.0f / 60.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(renderer_->stats().particleDrawCalls, 0);

    // Playing: a burst, then a steady rate, until Stop.
    ps->burstCount = 3;
    ps->rateOverTime = 60;
    ps->startLifetime = 10;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 3);
    // The burst of 3 came with Play itself; 0.1 s at 60 a second adds 6, making 9. That stays
    // under the cap of 10, and the lifetime of 10 s lets none expire.
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 9);
    // A plain Stop ends emission but leaves the living particles, so the count holds at 9.
    // Stop(true) further down removes them as well.
    ps->Stop();
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 9);
    EXPECT_FALSE(ps->isPlaying());
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(SceneRenderTest, TheDepthTextureExistsOnlyWithTheFlag) {
    AddBox({0, 0, 5}, red_.get());
    Draw();
    // The frame without the flag is drawn first, so the zero name shows that the texture is not
    // made until a camera asks for it.
    EXPECT_EQ(renderer_->depthTexture(), 0u);
    camera_->depthTextureMode |= Camera::Depth;
    Draw();
    EXPECT_NE(renderer_->depthTexture(), 0u);
}

} // namespace
} // namespace th::test
