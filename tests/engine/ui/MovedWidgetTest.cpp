// Game code moves widgets through their Transform (tweens, drags). A layout
// change made after such a move starts from where the widget was moved to,
// whichever setter makes it: the move counts once, never twice.
#include <functional>

#include "UiFixture.h"

namespace th::test {

class MovedWidget : public UiFixture {};

TEST_F(MovedWidget, LayoutChangesStartFromTheMovedPlace) {
    struct Case {
        const char* what;
        std::function<void(RectTransform&)> change;
    };
    const Case cases[] = {
        {"offset min", [](RectTransform& r) { r.SetOffsetMin(r.offsetMin() + glm::vec2(-5, -5)); }},
        {"offset max", [](RectTransform& r) { r.SetOffsetMax(r.offsetMax() + glm::vec2(5, 5)); }},
        {"size", [](RectTransform& r) { r.SetSizeDelta(r.sizeDelta() + glm::vec2(10, 10)); }},
        {"anchored position, set outright",
         [](RectTransform& r) {
             r.SetAnchoredPosition({-40, 20});
         }},
        {"pivot",
         [](RectTransform& r) {
             r.SetPivot({0, 1});
         }},
        {"anchors",
         [](RectTransform& r) {
             r.SetAnchors({0.25f, 0.5f}, {0.75f, 0.5f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same change on a widget placed there by its layout, and on one
        // moved there through its Transform.
        RectTransform* placed = Node("Placed", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {130, 60}, {200, 100});
        RectTransform* moved = Node("Moved", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100});
        const glm::vec3 p = moved->transform().localPosition();
        moved->transform().SetLocalPosition(p + glm::vec3(30, 10, 0));
        c.change(*placed);
        c.change(*moved);
        EXPECT_EQ(moved->anchoredPosition(), placed->anchoredPosition());
        EXPECT_EQ(moved->offsetMin(), placed->offsetMin());
        EXPECT_EQ(moved->offsetMax(), placed->offsetMax());
        EXPECT_EQ(moved->GetScreenRect().x, placed->GetScreenRect().x);
        scene().DestroyImmediate(&placed->object());
        scene().DestroyImmediate(&moved->object());
    }
}

} // namespace th::test
