// Graphics drawn one after another share a batch (one draw call) while their
// texture, clip and canvas placement are the same; each change starts a new one.
#include "UiFixture.h"

namespace th::test {

class UiBatching : public UiFixture {
protected:
    // A world-space canvas at `x` with two images on it.
    void WorldPanel(const char* name, float x) {
        SceneObject* panel = scene().CreateObject(name);
        panel->transform().SetPosition({x, 0, 0});
        panel->transform().SetLocalScale(glm::vec3(0.01f));
        auto* wc = panel->AddComponent<Canvas>();
        wc->renderMode = Canvas::RenderMode::WorldSpace;
        panel->GetComponent<RectTransform>()->SetSizeDelta({300, 120});
        Box("Left", panel, {-50, 0}, {80, 80});
        Box("Right", panel, {50, 0}, {80, 80});
    }
    UiDrawList Draw() {
        UiDrawList list;
        ui().BuildDrawList(list);
        return list;
    }
};

TEST_F(UiBatching, SameStateSharesABatchAndEachChangeStartsOne) {
    Box("A", nullptr, {-100, 0}, {50, 50});
    Box("B", nullptr, {100, 0}, {50, 50});
    UiDrawList list = Draw();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].indexCount, 12u);

    // A mask clips what is under it: its own batch.
    RectTransform* masked = Node("Masked", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {100, 100});
    masked->object().AddComponent<RectMask>();
    Box("Inside", &masked->object(), {0, 0}, {50, 50});
    list = Draw();
    EXPECT_EQ(list.batches.size(), 2u);
}

TEST_F(UiBatching, OneWorldCanvasIsOneBatchAndTwoAreTwo) {
    canvasObject->SetActive(false);
    WorldPanel("First", 0);
    UiDrawList list = Draw();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].indexCount, 12u);

    WorldPanel("Second", 10);
    list = Draw();
    ASSERT_EQ(list.batches.size(), 2u);
    EXPECT_NE(list.batches[0].model, list.batches[1].model);
    EXPECT_EQ(list.batches[1].indexCount, 12u);
}

} // namespace th::test
