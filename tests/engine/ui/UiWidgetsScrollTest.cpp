// A scroll view's bars after the finger has gone (a fling coasting, an edge
// springing back), and a bar told a size outside its range by code.
#include <cmath>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Math.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {
namespace {

// A 600 x 400 view at the screen centre over a three-page row (1800 wide),
// its bar below it.
class ScrollCoast : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 400});
        view->object().AddComponent<Image>();
        scroll = view->object().AddComponent<ScrollRect>();
        scroll->horizontal = true;
        scroll->vertical = false;
        scroll->inertia = true;
        content = Node("Content", &view->object(), {0, 0}, {0, 1}, {0, 0}, {1800, 0}, {0, 0.5f});
        scroll->SetContent(content);
        RectTransform* barRt = Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -260}, {600, 40});
        bar = barRt->object().AddComponent<Scrollbar>();
        handle = Node("Handle", &barRt->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        bar->handleRect = handle;
        scroll->SetHorizontalScrollbar(bar);
        scroll->onValueChanged.AddListener([this](glm::vec2 n) { reports.push_back(n.x); });
    }
    float Position() { return scroll->horizontalNormalizedPosition(); }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    RectTransform* handle = nullptr;
    ScrollRect* scroll = nullptr;
    Scrollbar* bar = nullptr;
    std::vector<float> reports;
};

// Let go mid-flick, the row coasts on; its bar and its reports keep up with
// it in every frame of the coast, not only while the finger moved it.
TEST_F(ScrollCoast, TheBarAndTheReportsFollowAFlingAfterRelease) {
    for (const auto type : {ScrollRect::MovementType::Elastic, ScrollRect::MovementType::Clamped}) {
        SCOPED_TRACE(static_cast<int>(type));
        scroll->movementType = type;
        scroll->SetHorizontalNormalizedPosition(0.1f);
        Frame();
        Down(0, {800, 1344});
        MoveTo(0, {760, 1344});
        MoveTo(0, {720, 1344});
        Up(0);
        const float atRelease = Position();
        float worst = 0;
        for (int i = 0; i < 40; ++i) {
            Frame();
            worst = std::max(worst, std::abs(bar->value() - Math::Clamp01(Position())));
            ASSERT_FALSE(reports.empty());
            worst = std::max(worst, std::abs(reports.back() - Position()));
        }
        EXPECT_GT(Position(), atRelease + 0.02f) << "the row coasted";
        EXPECT_LT(worst, 1e-4f);
        scroll->StopMovement();
    }
}

// A bar's size is a share of its length whatever code asks for: more than
// all of it covers the bar, less than none leaves a handle of no length.
TEST_F(ScrollCoast, ABarSizeOutsideTheRangeIsHeldToIt) {
    RectTransform* rt = Node("Free", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 400}, {600, 40});
    auto* free = rt->object().AddComponent<Scrollbar>();
    RectTransform* knob = Node("Knob", &free->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    free->handleRect = knob;
    free->SetValue(0.5f);
    struct Case {
        float asked, size;
        float handleLeft, handleWidth; // from the bar's left edge, in pixels
    };
    const Case cases[] = {
        {1.5f, 1, 0, 600},
        {0.25f, 0.25f, 225, 150},
        {-0.5f, 0, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        free->SetSize(c.asked);
        EXPECT_EQ(free->size(), c.size);
        const UiRect r = knob->GetScreenRect();
        EXPECT_NEAR(r.x - (624 - 300), c.handleLeft, 0.01f);
        EXPECT_NEAR(r.width, c.handleWidth, 0.01f);
    }
}

} // namespace
} // namespace th::test
