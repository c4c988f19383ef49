// A row of cards (the inventory's pages, the catalogue's tabs): each active
// child at its own size, spacing apart inside the padding, and the row as
// wide as what it holds when it fits its width.
#include "engine/ui/LayoutGroup.h"
#include "UiFixture.h"

namespace th::test {

class Row : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        row = Node("Row", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 200}, {0, 0.5f});
        group = row->object().AddComponent<HorizontalLayoutGroup>();
        group->padding = {10, 20, 30, 40}; // left, right, top, bottom
        group->spacing = 5;
    }
    RectTransform* Card(const char* name, glm::vec2 size, glm::vec2 pivot) {
        return Node(name, &row->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size, pivot);
    }
    RectTransform* row = nullptr;
    HorizontalLayoutGroup* group = nullptr;
};

TEST_F(Row, ChildrenLineUpInsideThePaddingAndTheRowFitsThem) {
    RectTransform* a = Card("A", {100, 60}, {0.5f, 0.5f});
    RectTransform* hidden = Card("Hidden", {400, 60}, {0.5f, 0.5f});
    hidden->object().SetActive(false);
    scene().CreateObject("NotAWidget", &row->object());
    RectTransform* b = Card("B", {50, 80}, {0, 1});
    group->Rebuild();

    struct Expect {
        const char* name;
        RectTransform* rt;
        glm::vec2 at; // anchored position from the row's left middle
    };
    // Centred between the paddings: (bottom - top) / 2 = 5, moved by the pivot.
    const Expect expected[] = {{"A", a, {10 + 50, 5}}, {"B", b, {10 + 100 + 5, 5 + 40}}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.rt->anchorMin(), glm::vec2(0, 0.5f));
        EXPECT_EQ(e.rt->anchorMax(), glm::vec2(0, 0.5f));
        EXPECT_NEAR(e.rt->anchoredPosition().x, e.at.x, 1e-4f);
        EXPECT_NEAR(e.rt->anchoredPosition().y, e.at.y, 1e-4f);
    }
    EXPECT_NEAR(row->rect().width, 10 + 100 + 5 + 50 + 20, 1e-4f);
    EXPECT_NEAR(row->rect().height, 200, 1e-4f);

    // Shown again, the hidden card takes its place in the row on the next frame.
    hidden->object().SetActive(true);
    Frame();
    EXPECT_NEAR(b->anchoredPosition().x, 10 + 100 + 5 + 400 + 5, 1e-4f);
    EXPECT_NEAR(row->rect().width, 10 + 100 + 5 + 400 + 5 + 50 + 20, 1e-4f);

    // Not fitting its width, the row keeps the width it was given.
    group->fitWidth = false;
    row->SetSize({300, 200});
    group->Rebuild();
    EXPECT_NEAR(row->rect().width, 300, 1e-4f);
}

} // namespace th::test
