// The renderer's draw list kept between frames: what a frame sorts and sends
// again, and that what it draws stays right while it sends only part of it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GlFixture.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

// Checks which work the renderer repeats from one frame to the next, and that the picture stays
// right when it skips some. A test places boxes, draws once to pay for the first sort and upload,
// changes something, draws again, then reads the counters of that last frame and the colours at
// projected world positions. Since the counters describe the latest frame, they must be read
// before the next Draw. The boxes share one mesh, and the materials are few, so many boxes fall
// into one batch.
class DrawListTest : public GlSceneTest {
protected:
    void SetUp() override {
        GlSceneTest::SetUp();
        // A skip in the base's SetUp returns only from that function, so without this check the
        // set-up would go on without what the base could not create.
        if (IsSkipped()) return;
        box_ = Mesh::Box(glm::vec3(1.0f));
        red_ = Material::Create(Material::Kind::Unlit, Color(1, 0, 0));
        green_ = Material::Create(Material::Kind::Unlit, Color(0, 1, 0));
        glass_ = Material::Create(Material::Kind::Transparent, Color(0, 0, 1, 0.5f));
    }
    void TearDown() override {
        // Renderers hold the mesh by raw pointer, so it is released only after the base has torn
        // down.
        GlSceneTest::TearDown();
        box_.reset();
    }
    // The mesh has edges of length 1, so size is the edge of the box in world units. The renderer
    // borrows mesh and material; the caller keeps the material alive.
    MeshRenderer* AddBox(glm::vec3 position, Material* material, float size = 0.3f) {
        SceneObject* o = scene_->CreateObject("Box");
        o->transform().SetPosition(position);
        o->transform().SetLocalScale(glm::vec3(size));
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = box_.get();
        r->materials = {material};
        return r;
    }
    // A grid of boxes in front of the camera, red and green in turn.
    std::vector<MeshRenderer*> AddGrid(int columns, int rows) {
        std::vector<MeshRenderer*> out;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                // Boxes are stored row by row, so box i is at column i % columns and row i /
                // columns. An even sum of the two is red, which the tests use to work out the
                // expected colour.
                out.push_back(AddBox(Spot(x, y), (x + y) % 2 ? green_.get() : red_.get(), 0.25f));
            }
        }
        return out;
    }
    // Centres are 0.7 apart and grid boxes 0.25 wide, so 0.45 of empty space lies between
    // neighbours. Seven columns run from -2.1 to 2.1.
    static glm::vec3 Spot(int x, int y) { return {x * 0.7f - 2.1f, y * 0.7f - 4.5f, 12}; }
    // The colour drawn where `world` lands on the screen.
    Color At(const Texture& frame, glm::vec3 world) const {
        const glm::vec3 p = camera_->WorldToScreenPoint(world);
        return frame.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    static bool IsRed(const Color& c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
    static bool IsGreen(const Color& c) { return c.g > 0.9f && c.r < 0.1f && c.b < 0.1f; }
    static bool IsBlack(const Color& c) { return c.r < 0.05f && c.g < 0.05f && c.b < 0.05f; }

    std::unique_ptr<Mesh> box_;
    std::unique_ptr<Material> red_, green_, glass_;
};

// The first frame sorts once and sends all 98 grid boxes and both glass ones. After that every
// sort and upload counter must be zero while the same 100 renderers are still drawn, so the
// savings do not come from drawing less.
TEST_F(DrawListTest, AStillSceneSortsAndSendsNothing) {
    AddGrid(7, 14);
    AddBox({0, 0, 8}, glass_.get(), 1.0f);
    AddBox({0.3f, 0, 9}, glass_.get(), 1.0f);
    Draw();
    EXPECT_EQ(renderer_->stats().drawListSorts, 1);
    EXPECT_EQ(renderer_->stats().instancesSent, 7 * 14 + 2);
    for (int frame = 0; frame < 3; ++frame) {
        Draw();
        const RenderStats& s = renderer_->stats();
        EXPECT_EQ(s.drawListSorts, 0);
        EXPECT_EQ(s.blendedReorders, 0);
        EXPECT_EQ(s.instanceUploads, 0);
        EXPECT_EQ(s.instancesSent, 0);
        EXPECT_EQ(s.uploads(), 0);
        EXPECT_EQ(s.renderersDrawn, 7 * 14 + 2);
        EXPECT_EQ(s.sceneDrawCalls, 3) << "red, green, and the two glass boxes in one";
    }
}

// Covers a move within the view, a move to the same place and a move out of the view. None of them
// may cause a sort, as the batches keep their mesh and material.
TEST_F(DrawListTest, MovingOneOfManySendsOnlyItsMatrixAndDrawsItThere) {
    const auto boxes = AddGrid(7, 14);
    Draw();
    // Box 3 of the first row, red, moves to where nothing is drawn.
    const glm::vec3 from = Spot(2, 0);
    // Half a step along both axes is the middle of the gap between four boxes, so the place is
    // black before the move and the moved box overlaps none of them.
    const glm::vec3 to = from + glm::vec3(0.35f, 0.35f, 0);
    MeshRenderer* moving = boxes[2];
    // These two frames also let the renderer settle, so the counters read after the move belong to
    // the move alone.
    ASSERT_TRUE(IsRed(At(*Draw(), from)));
    ASSERT_TRUE(IsBlack(At(*Draw(), to)));
    moving->transform().SetPosition(to);
    auto frame = Draw();
    EXPECT_EQ(renderer_->stats().drawListSorts, 0);
    EXPECT_EQ(renderer_->stats().instanceUploads, 1);
    EXPECT_EQ(renderer_->stats().instancesSent, 1);
    EXPECT_TRUE(IsBlack(At(*frame, from)));
    EXPECT_TRUE(IsRed(At(*frame, to)));
    // Everything else stays where it was.
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        // Expected colours come from the index: box 8 is row 1, column 1, sum 2, so red.
        if (boxes[i] == moving) continue;
        const Color c = At(*frame, boxes[i]->transform().position());
        EXPECT_TRUE((i / 7 + i % 7) % 2 ? IsGreen(c) : IsRed(c)) << "box " << i;
    }

    // Setting the same place again sends nothing.
    moving->transform().SetPosition(to);
    Draw();
    EXPECT_EQ(renderer_->stats().instancesSent, 0);

    // One leaving the view: the others of its batch close up behind it and
    // are drawn where they are.
    boxes[0]->transform().SetPosition({0, 0, -20});
    frame = Draw();
    EXPECT_EQ(renderer_->stats().drawListSorts, 0);
    EXPECT_EQ(renderer_->stats().renderersDrawn, 7 * 14 - 1);
    EXPECT_TRUE(IsBlack(At(*frame, Spot(0, 0))));
    EXPECT_TRUE(IsRed(At(*frame, to)));
    for (int i = 1; i < static_cast<int>(boxes.size()); ++i) {
        if (boxes[i] == moving) continue;
        const Color c = At(*frame, boxes[i]->transform().position());
        EXPECT_TRUE((i / 7 + i % 7) % 2 ? IsGreen(c) : IsRed(c)) << "box " << i;
    }
}

// The cases build on each other and must run in this order: the destroyed renderer is the one just
// added, the slot change turns the probe red again after the swap to green, and enabling undoes
// disabling. Each must cause exactly one sort, and the frame after it none.
TEST_F(DrawListTest, ANewSetOfRenderersOrAChangedMaterialSortsAgain) {
    auto boxes = AddGrid(4, 4);
    MeshRenderer* probe = boxes[0]; // red
    // Taken once, because no case moves the probe; even while it is disabled or has no mesh, this
    // is the place to look.
    const glm::vec3 at = probe->transform().position();
    Draw();
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool(const Color&)> drawn;
    };
    auto red = [](const Color& c) { return IsRed(c); };
    auto green = [](const Color& c) { return IsGreen(c); };
    auto black = [](const Color& c) { return IsBlack(c); };
    const Case cases[] = {
        {"a renderer added",
         [&] {
             boxes.push_back(AddBox({3, 3, 12}, red_.get()));
         },
         red},
        {"a renderer destroyed", [&] { scene_->DestroyImmediate(&boxes.back()->object()); }, red},
        {"the material array swapped", [&] { probe->materials = {green_.get()}; }, green},
        {"a slot of the array changed in place", [&] { probe->materials[0] = red_.get(); }, red},
        {"a material's draw order changed", [&] { red_->renderOrder = 5; }, red},
        {"a renderer's shadows turned off", [&] { probe->castShadows = false; }, red},
        {"a renderer disabled", [&] { probe->SetEnabled(false); }, black},
        {"a renderer enabled again", [&] { probe->SetEnabled(true); }, red},
        {"a mirrored scale",
         [&] {
             // One negative axis turns the winding of the triangles around. The box is symmetric,
             // so it must look the same as before.
             probe->transform().SetLocalScale({-0.25f, 0.25f, 0.25f});
         },
         red},
        {"another mesh", [&] { probe->mesh = nullptr; }, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        auto frame = Draw();
        EXPECT_EQ(renderer_->stats().drawListSorts, 1);
        EXPECT_TRUE(c.drawn(At(*frame, at)));
        // A second frame without a change shows that the sort was remembered and is not repeated
        // each frame.
        Draw();
        EXPECT_EQ(renderer_->stats().drawListSorts, 0);
        EXPECT_EQ(renderer_->stats().instancesSent, 0);
    }
    // A change that draws differently but batches the same sorts nothing.
    red_->color = Color(1, 1, 1);
    // The last case left the probe without a mesh. Giving it back changes the batches, so the next
    // Draw takes that sort before the colour alone is changed.
    probe->mesh = box_.get();
    Draw();
    red_->color = Color(0, 0, 1);
    auto frame = Draw();
    EXPECT_EQ(renderer_->stats().drawListSorts, 0);
    EXPECT_GT(At(*frame, at).b, 0.9f);
}

TEST_F(DrawListTest, BlendedBoxesFollowTheCameraFarToNear) {
    auto front = Material::Create(Material::Kind::Transparent, Color(1, 0, 0, 0.5f));
    AddBox({0, 0, 8}, front.get(), 1.0f);   // red, nearer
    AddBox({0, 0, 10}, glass_.get(), 1.0f); // blue, farther
    const auto frame = Draw();
    const Color seen = At(*frame, {0, 0, 8});
    // Each box is half transparent. With ordinary alpha blending the last one drawn weighs 0.5 and
    // the one beneath it 0.25, so the stronger channel tells the order.
    EXPECT_GT(seen.r, seen.b) << "the nearer red box is drawn last";
    Draw();
    EXPECT_EQ(renderer_->stats().blendedReorders, 0);
    // From the other side the blue box is the nearer one.
    cameraObject_->transform().SetPositionAndRotation({0, 0, 18}, Math::Euler(0, 180, 0));
    const auto behind = Draw();
    // Turning the view round changes only the order of the blended boxes: from z 18 the blue one
    // is 8 away and the red one 10. That is counted as a reorder, apart from a full sort.
    EXPECT_EQ(renderer_->stats().blendedReorders, 1);
    EXPECT_EQ(renderer_->stats().drawListSorts, 0);
    const Color other = At(*behind, {0, 0, 10});
    EXPECT_GT(other.b, other.r);
}

TEST_F(DrawListTest, EnablingAndDisablingKeepsEveryOtherRenderer) {
    auto boxes = AddGrid(5, 2);
    // The list is static and so not tied to this scene; sizes are compared with this starting
    // value instead of a fixed number.
    const std::size_t before = MeshRenderer::Enabled().size();
    boxes[3]->SetEnabled(false);
    boxes[9]->SetEnabled(false); // the one that took the place of box 3
    // A reference, not a copy, so the size checked further down is that of the list after the
    // later changes.
    const auto& enabled = MeshRenderer::Enabled();
    EXPECT_EQ(enabled.size(), before - 2);
    for (int i = 0; i < 10; ++i) {
        const bool listed = std::find(enabled.begin(), enabled.end(), boxes[i]) != enabled.end();
        // If a renderer moved within the list kept a stale position, disabling it would drop a
        // wrong one, and this would show which.
        EXPECT_EQ(listed, i != 3 && i != 9) << i;
    }
    Draw();
    EXPECT_EQ(renderer_->stats().renderersDrawn, 8);
    boxes[3]->SetEnabled(true);
    scene_->DestroyImmediate(&boxes[0]->object());
    // One enabled again and one destroyed cancel out: eight were listed, and eight remain.
    EXPECT_EQ(enabled.size(), before - 2);
    Draw();
    EXPECT_EQ(renderer_->stats().renderersDrawn, 8);
}

TEST_F(DrawListTest, DrawingMovingRenderersAllocatesNothing) {
    auto boxes = AddGrid(7, 14);
    // The first frames may allocate while buffers grow to their size, so they run before the
    // counter exists.
    for (int i = 0; i < 3; ++i)
        Draw();
    AllocationCounter counter;
    for (int frame = 0; frame < 5; ++frame) {
        // Moves every third box, 33 of 98. The offset is 0 in frame 0, so that frame leaves them
        // in place, and the four after it do move them.
        for (std::size_t i = 0; i < boxes.size(); i += 3)
            boxes[i]->transform().SetPosition(Spot(static_cast<int>(i % 7), static_cast<int>(i / 7)) +
                                              glm::vec3(0, 0.01f * frame, 0));
        // Calls the renderer directly because Draw also hands back a picture, whose pixels would
        // need memory of their own and spoil the count.
        renderer_->DrawFrame();
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
} // namespace th::test
