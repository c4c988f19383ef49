// The sorting order in force for a canvas: a root canvas or one that
// overrides sorting uses its own, a nested one that does not takes the
// order of the nearest canvas above it that sorts on its own.
#include "UiFixture.h"

namespace th::test {

class CanvasSorting : public UiFixture {
protected:
    Canvas* Nested(const char* name, SceneObject* parent, bool overrideSorting, int order) {
        Canvas* c = Node(name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0})->object().AddComponent<Canvas>();
        c->overrideSorting = overrideSorting;
        c->sortingOrder = order;
        return c;
    }
};

TEST_F(CanvasSorting, NestedCanvasesTakeTheOrderOfTheirUnit) {
    canvas->sortingOrder = 5;
    Canvas* plain = Nested("Plain", nullptr, false, 1);
    Canvas* own = Nested("Own", nullptr, true, 9);
    Canvas* underOwn = Nested("UnderOwn", &own->object(), false, 2);
    Canvas* ownUnderOwn = Nested("OwnUnderOwn", &own->object(), true, -3);
    EXPECT_EQ(canvas->effectiveSortingOrder(), 5);
    EXPECT_EQ(plain->effectiveSortingOrder(), 5);
    EXPECT_EQ(own->effectiveSortingOrder(), 9);
    EXPECT_EQ(underOwn->effectiveSortingOrder(), 9);
    EXPECT_EQ(ownUnderOwn->effectiveSortingOrder(), -3);
}

} // namespace th::test
