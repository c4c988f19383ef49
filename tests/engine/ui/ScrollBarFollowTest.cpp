// While a finger drags a list, its scrollbar shows the list's place in the
// same frame: game code that reads the bar in its Update never sees it lag.
#include <algorithm>
#include <cmath>

#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {

class BarProbe : public Component {
public:
    ScrollRect* scroll = nullptr;
    Scrollbar* bar = nullptr;
    float worst = 0;

protected:
    void Update() override { worst = std::max(worst, std::abs(bar->value() - scroll->verticalNormalizedPosition())); }
};

class ScrollBarFollow : public UiFixture {};

TEST_F(ScrollBarFollow, TheBarMatchesTheListInEveryUpdateOfADrag) {
    RectTransform* view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 600});
    view->object().AddComponent<Image>();
    auto* scroll = view->object().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->vertical = true;
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    RectTransform* content = Node("Content", &view->object(), {0, 1}, {1, 1}, {0, 0}, {0, 1800}, {0.5f, 1});
    scroll->SetContent(content);
    auto* bar =
        Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {260, 0}, {40, 600})->object().AddComponent<Scrollbar>();
    bar->direction = Scrollbar::Direction::BottomToTop;
    scroll->SetVerticalScrollbar(bar);
    auto* probe = scene().CreateObject("Probe")->AddComponent<BarProbe>();
    probe->scroll = scroll;
    probe->bar = bar;
    Frame();
    Down(0, {624, 1200});
    for (float y = 1240; y <= 1600; y += 40)
        MoveTo(0, {624, y});
    Up(0);
    EXPECT_LT(scroll->verticalNormalizedPosition(), 0.9f) << "the list moved";
    EXPECT_LT(probe->worst, 1e-4f);
}

} // namespace th::test
