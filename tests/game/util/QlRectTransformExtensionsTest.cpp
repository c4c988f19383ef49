/*
 * Checks the setters that place one edge of a stretched rectangle at a given inset from its
 * parent. Each result is read in two ways, as the stored offsets and as the distance between world
 * corners, so that both the numbers and the place where the edge lands are covered. Cases start
 * from a freshly built panel and do not build on one another.
 */
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "game/util/QlRectTransformExtensions.h"

namespace th {
namespace {

using X = QlRectTransformExtensions;

// A panel stretched over a 1000 x 500 parent, inset 10 left, 20 bottom,
// 30 right, 40 top.
class QlRectTransformExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override { MakePanel(); }
    // Adds a new parent and panel to the same scene and points the members at them; earlier pairs
    // stay behind in the scene.
    void MakePanel() {
        SceneObject* parentObj = scene.CreateObject("parent");
        parent = parentObj->AddComponent<RectTransform>();
        parent->SetSizeDelta({1000, 500});
        panel = scene.CreateObject("panel", parentObj)->AddComponent<RectTransform>();
        panel->SetAnchors({0, 0}, {1, 1});
        panel->SetPivot({0.25f, 0.75f}); // off centre: the setters must not depend on it
        panel->SetOffsetMin({10, 20});
        // The upper offset counts from the parent's upper right corner, so insets there are
        // negative: the right edge is 1000 - 30 = 970 and the top 500 - 40 = 460.
        panel->SetOffsetMax({-30, -40});
    }
    Scene scene;
    RectTransform* parent = nullptr;
    RectTransform* panel = nullptr;
};

TEST_F(QlRectTransformExtensionsTest, EachSetterMovesOnlyItsEdgeInward) {
    struct Case {
        const char* name;
        void (*set)(RectTransform&, float);
        glm::vec2 offsetMin, offsetMax;
        // The panel's edges in the parent's rectangle (lower left 0, 0).
        float left, bottom, right, top;
    };
    // Left and bottom store the inset as given, right and top store it negated: a right inset of
    // 100 gives -100 and an edge at 900.
    const Case cases[] = {
        {"left", X::SetLeft, {100, 20}, {-30, -40}, 100, 20, 970, 460},
        {"right", X::SetRight, {10, 20}, {-100, -40}, 10, 20, 900, 460},
        {"top", X::SetTop, {10, 20}, {-30, -100}, 10, 20, 970, 400},
        {"bottom", X::SetBottom, {10, 100}, {-30, -40}, 10, 100, 970, 460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new panel the edge moved by the previous case would still be moved.
        MakePanel();
        c.set(*panel, 100);
        EXPECT_EQ(panel->offsetMin(), c.offsetMin);
        EXPECT_EQ(panel->offsetMax(), c.offsetMax);
        // Where the edges land, measured from the parent's lower-left corner.
        const auto corners = panel->GetWorldCorners();
        const auto frame = parent->GetWorldCorners();
        // Corner 0 is the lower left and corner 2 the upper right. Subtracting the parent's corner
        // removes the parent's own place in the world.
        EXPECT_NEAR(corners[0].x - frame[0].x, c.left, 1e-3f);
        EXPECT_NEAR(corners[0].y - frame[0].y, c.bottom, 1e-3f);
        EXPECT_NEAR(corners[2].x - frame[0].x, c.right, 1e-3f);
        EXPECT_NEAR(corners[2].y - frame[0].y, c.top, 1e-3f);
    }
}

TEST_F(QlRectTransformExtensionsTest, NegativeInsetsReachOutsideTheAnchors) {
    X::SetLeft(*panel, -5);
    X::SetTop(*panel, -6);
    EXPECT_EQ(panel->offsetMin(), glm::vec2(-5, 20));
    EXPECT_EQ(panel->offsetMax(), glm::vec2(-30, 6));
    // The size is the parent's size plus the upper offset minus the lower one: 975 by 486.
    EXPECT_EQ(panel->rect().size(), glm::vec2(1000 + 5 - 30, 500 - 20 + 6));
}

} // namespace
} // namespace th
