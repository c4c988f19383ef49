// What reaches the draw list: a screen canvas held under a plain object still
// covers the screen; geometry shares a batch only while everything a draw call
// depends on stays the same, and each batch carries that state; a widget's
// colour is its own times the press tint, channel by channel.
#include "UiFixture.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiMesh.h"

namespace th::test {
namespace {

class CanvasMesh : public UiFixture {
protected:
    UiDrawList Draw() {
        UiDrawList list;
        ui().BuildDrawList(list);
        return list;
    }
};

// Screens are often grouped under a plain object (a menu root); the canvas
// sits at the screen centre in world terms wherever that object is or goes.
TEST_F(CanvasMesh, AScreenCanvasUnderAMovedObjectStillCoversTheScreen) {
    canvasObject->SetActive(false);
    SceneObject* holder = scene().CreateObject("Menus");
    holder->transform().SetPosition({100, 50, 0});
    SceneObject* menu = scene().CreateObject("Menu", holder);
    menu->AddComponent<Canvas>();
    SceneObject* panel = scene().CreateObject("Panel", menu);
    auto* rt = panel->AddComponent<RectTransform>();
    rt->SetSizeDelta({200, 100});
    panel->AddComponent<Image>();
    for (glm::vec3 at : {glm::vec3(100, 50, 0), glm::vec3(-300, 700, 0)}) {
        SCOPED_TRACE(at.x);
        holder->transform().SetPosition(at);
        Frame();
        const UiRect r = VertexBounds(Draw());
        EXPECT_NEAR(r.x, 624 - 100, 0.01f);
        EXPECT_NEAR(r.y, 1344 - 50, 0.01f);
        EXPECT_NEAR(r.width, 200, 0.01f);
        EXPECT_NEAR(menu->transform().position().x, 624, 0.01f);
        EXPECT_NEAR(menu->transform().position().y, 1344, 0.01f);
        const auto hits = HitObjects({624, 1344});
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0], panel);
    }
}

// One batch per run of equal state: texture, alpha-only texture, clip, and
// (world space) the canvas placement; a batch carries the state it was
// started with and counts exactly its own indices.
TEST_F(CanvasMesh, EachStateChangeStartsABatchThatCarriesIt) {
    Texture a(8, 8), b(8, 8);
    const glm::mat4 here(1.0f), there = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
    const glm::ivec4 noClip{0, 0, -1, -1}, clip{10, 20, 30, 40};
    struct Step {
        const char* what;
        const Texture* texture;
        bool alphaOnly;
        glm::ivec4 clip;
        bool world;
        glm::mat4 model;
        bool newBatch;
    };
    const Step steps[] = {
        {"first", &a, false, noClip, false, here, true},
        {"same state", &a, false, noClip, false, here, false},
        {"screen placement ignores the model", &a, false, noClip, false, there, false},
        {"another texture", &b, false, noClip, false, there, true},
        {"the same texture as a mask", &b, true, noClip, false, there, true},
        {"a clip", &b, true, clip, false, there, true},
        {"untextured", nullptr, true, clip, false, there, true},
        {"into a world canvas", nullptr, true, clip, true, there, true},
        {"the same world canvas", nullptr, true, clip, true, there, false},
        {"another world canvas", nullptr, true, clip, true, here, true},
    };
    UiDrawList list;
    UiMesh mesh(list);
    std::size_t batches = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        mesh.SetCanvas(s.world, s.model);
        mesh.SetClip(s.clip);
        mesh.SetTexture(s.texture, s.alphaOnly);
        const std::size_t before = list.indices.size();
        mesh.Rect({0, 0, 10, 10}, {0, 0, 1, 1}, Color32{});
        if (s.newBatch) ++batches;
        ASSERT_EQ(list.batches.size(), batches);
        const UiBatch& last = list.batches.back();
        EXPECT_EQ(last.texture, s.texture);
        EXPECT_EQ(last.alphaOnlyTexture, s.alphaOnly);
        EXPECT_EQ(last.clip, s.clip);
        EXPECT_EQ(last.worldSpace, s.world);
        if (s.world) {
            EXPECT_EQ(last.model, s.model);
        }
        if (s.newBatch) {
            EXPECT_EQ(last.firstIndex, before);
        }
        EXPECT_EQ(last.firstIndex + last.indexCount, list.indices.size());
    }
    // A triangle joins the batch with its three indices.
    mesh.Triangle({0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 1}, Color32{});
    EXPECT_EQ(list.batches.size(), batches);
    EXPECT_EQ(list.batches.back().indexCount, 6u + 3u);
    EXPECT_EQ(list.indices.size() % 3, 0u);
    for (std::uint32_t i : list.indices)
        EXPECT_LT(i, list.vertices.size());
}

// The drawn colour is the widget's own times the tint a button gives it, in
// every channel, the alpha also times the groups above.
TEST_F(CanvasMesh, TheTintScalesEveryChannel) {
    Image* img = Box("Tinted", nullptr, {0, 0}, {100, 100});
    img->SetColor({1.0f, 0.8f, 0.6f, 1.0f});
    img->SetStateTint({0.5f, 0.5f, 0.5f, 0.8f});
    canvasObject->AddComponent<CanvasGroup>()->alpha = 0.5f;
    const UiDrawList list = Draw();
    ASSERT_EQ(list.vertices.size(), 4u);
    const Color32 want = Color32::From({0.5f, 0.4f, 0.3f, 0.4f});
    for (const UiVertex& v : list.vertices) {
        EXPECT_EQ(v.color.r, want.r);
        EXPECT_EQ(v.color.g, want.g);
        EXPECT_EQ(v.color.b, want.b);
        EXPECT_EQ(v.color.a, want.a);
    }
}

} // namespace
} // namespace th::test
