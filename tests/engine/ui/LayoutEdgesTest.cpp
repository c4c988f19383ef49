// Layout groups at their edges: a grid whose last row is full, padding on
// every side, children that are not widgets, fewer than one column; a row
// whose children come with stretched anchors; groups on an object that is
// not a widget.
#include "UiFixture.h"
#include "engine/ui/LayoutGroup.h"

namespace th::test {
namespace {

class LayoutEdges : public UiFixture {
protected:
    RectTransform* Cell(RectTransform* parent, glm::vec2 anchorMin = {0.5f, 0.5f}, glm::vec2 anchorMax = {0.5f, 0.5f}) {
        return Node("Cell", &parent->object(), anchorMin, anchorMax, {7, 7}, {30, 30});
    }
    static void ExpectAt(const RectTransform* rt, glm::vec2 at) {
        EXPECT_NEAR(rt->anchoredPosition().x, at.x, 1e-3f);
        EXPECT_NEAR(rt->anchoredPosition().y, at.y, 1e-3f);
    }
};

// Three 100 x 80 cells, three to a row, 10 apart, in a 700 x 500 box padded
// 20 left, 60 right, 40 top, 10 bottom: one full row, no second one, centred
// in what the padding leaves; a plain object among them takes no cell.
TEST_F(LayoutEdges, AFullRowIsOneRowCentredInsideEveryPadding) {
    RectTransform* box = Node("Grid", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {700, 500});
    auto* grid = box->object().AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 80};
    grid->spacing = {10, 10};
    grid->padding = {20, 60, 40, 10};
    grid->columns = 3;
    RectTransform* a = Cell(box);
    scene().CreateObject("Label", &box->object());
    RectTransform* b = Cell(box);
    RectTransform* c = Cell(box);
    Frame();
    // The block is 320 x 80; the padded centre is (-20, -15) from the box's.
    ExpectAt(a, {-20 - 160 + 50, -15});
    ExpectAt(b, {-20 - 160 + 50 + 110, -15});
    ExpectAt(c, {-20 - 160 + 50 + 220, -15});
    EXPECT_EQ(c->sizeDelta(), glm::vec2(100, 80));
}

// Fewer than one column counts as one: the cells stack in a column.
TEST_F(LayoutEdges, FewerThanOneColumnIsOneColumn) {
    for (int columns : {0, -2}) {
        SCOPED_TRACE(columns);
        RectTransform* box = Node("Grid", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {700, 500});
        auto* grid = box->object().AddComponent<GridLayoutGroup>();
        grid->cellSize = {100, 80};
        grid->spacing = {10, 10};
        grid->columns = columns;
        RectTransform* top = Cell(box);
        RectTransform* bottom = Cell(box);
        Frame();
        // The block is 100 x 170, centred.
        ExpectAt(top, {0, 45});
        ExpectAt(bottom, {0, -45});
        scene().DestroyImmediate(&box->object());
    }
}

// A child that arrives with stretched anchors, or with only one anchor at the
// row's spot, is given the row's point anchors and keeps its own size.
TEST_F(LayoutEdges, ARowPinsEveryChildToItsLeftMiddle) {
    RectTransform* row = Node("Row", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 200}, {0, 0.5f});
    auto* group = row->object().AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    struct Case {
        const char* what;
        glm::vec2 anchorMin, anchorMax;
    };
    const Case cases[] = {
        {"stretched across", {0, 0.5f}, {1, 0.5f}},
        {"stretched up", {0, 0}, {0, 0.5f}},
        {"stretched everywhere", {0, 0}, {1, 1}},
    };
    std::vector<RectTransform*> kids;
    for (const Case& c : cases)
        kids.push_back(Cell(row, c.anchorMin, c.anchorMax));
    Frame();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(kids[i]->anchorMin(), glm::vec2(0, 0.5f));
        EXPECT_EQ(kids[i]->anchorMax(), glm::vec2(0, 0.5f));
        EXPECT_NEAR(kids[i]->rect().width, 30, 1e-3f);
        EXPECT_NEAR(kids[i]->rect().height, 30, 1e-3f);
        ExpectAt(kids[i], {15 + 40.0f * static_cast<float>(i), 0});
    }
    EXPECT_NEAR(row->rect().width, 3 * 30 + 2 * 10, 1e-3f);
}

// A group put on an object with no rectangle of its own has nothing to lay
// out in: its children stay as they were.
TEST_F(LayoutEdges, AGroupOnAPlainObjectLeavesItsChildrenAlone) {
    SceneObject* plain = scene().CreateObject("Plain", canvasObject);
    RectTransform* kid = Node("Kid", plain, {0, 0}, {0, 0}, {40, 50}, {30, 30});
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "row" : "grid");
        Component* group = which == 0 ? static_cast<Component*>(plain->AddComponent<HorizontalLayoutGroup>())
                                      : static_cast<Component*>(plain->AddComponent<GridLayoutGroup>());
        Frame();
        EXPECT_EQ(kid->anchorMin(), glm::vec2(0, 0));
        EXPECT_EQ(kid->sizeDelta(), glm::vec2(30, 30));
        ExpectAt(kid, {40, 50});
        scene().DestroyImmediate(group);
    }
}

} // namespace
} // namespace th::test
