#include "UiFixture.h"
#include "engine/ui/LayoutGroup.h"

namespace th::test {

class UiGridLayout : public UiFixture {};

// A 700 x 500 container (padding 20 left, 40 top) laying out 100 x 80 cells
// three to a row, 10 apart; the block is centred in what the padding leaves.
TEST_F(UiGridLayout, CellsFillRowsLeftToRightTopDownCentredInThePaddedRect) {
    RectTransform* box = Node("Grid", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {700, 500});
    auto* grid = box->object().AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 80};
    grid->spacing = {10, 10};
    grid->padding = {20, 0, 40, 0};
    grid->columns = 3;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(Node("Cell", &box->object(), {0, 1}, {0, 1}, {7, 7}, {30, 30},
                             i == 4 ? glm::vec2{0, 0} : glm::vec2{0.5f, 0.5f}));
    Frame();
    // Block: 320 x 170. Padded rect centre: (10, -20) from the box's centre,
    // so the block's top left corner is at (-150, 65).
    const glm::vec2 expected[] = {{-100, 25}, {10, 25}, {120, 25}, {-100, -65}, {-40, -105}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i]->anchorMin(), glm::vec2(0.5f));
        EXPECT_EQ(cells[i]->sizeDelta(), glm::vec2(100, 80)) << "every cell takes the cell size";
        EXPECT_NEAR(cells[i]->anchoredPosition().x, expected[i].x, 1e-3f);
        EXPECT_NEAR(cells[i]->anchoredPosition().y, expected[i].y, 1e-3f);
    }

    // An inactive child leaves its place to the next one; the block of a
    // single row is as wide as its cells.
    cells[0]->object().SetActive(false);
    cells[3]->object().SetActive(false);
    cells[4]->object().SetActive(false);
    Frame();
    EXPECT_NEAR(cells[1]->anchoredPosition().x, 10 - 55, 1e-3f);
    EXPECT_NEAR(cells[2]->anchoredPosition().x, 10 + 55, 1e-3f);
    EXPECT_NEAR(cells[1]->anchoredPosition().y, -20, 1e-3f);
}

} // namespace th::test
