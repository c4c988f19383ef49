// A vertical list: a 400 x 600 view over content three views tall, its
// scrollbar to the side. The bar and the content follow each other both ways.
#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {

class VerticalScroll : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 600});
        view->object().AddComponent<RectMask>();
        view->object().AddComponent<Image>();
        scroll = view->object().AddComponent<ScrollRect>();
        scroll->horizontal = false;
        scroll->vertical = true;
        scroll->inertia = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;
        content = Node("Content", &view->object(), {0, 1}, {1, 1}, {0, 0}, {0, 1800}, {0.5f, 1});
        content->object().AddComponent<Image>();
        scroll->SetContent(content);
        RectTransform* barRt = Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {260, 0}, {40, 600});
        bar = barRt->object().AddComponent<Scrollbar>();
        bar->direction = Scrollbar::Direction::BottomToTop;
        scroll->SetVerticalScrollbar(bar);
    }
    float ContentTop() {
        const UiRect r = content->GetScreenRect();
        return r.y + r.height;
    }
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    Scrollbar* bar = nullptr;
};

TEST_F(VerticalScroll, TheBarShowsTheTopAndFollowsADrag) {
    const float viewTop = 1344 + 300;
    EXPECT_NEAR(ContentTop(), viewTop, 0.01f);
    EXPECT_NEAR(bar->size(), 1.0f / 3, 1e-4f);
    EXPECT_NEAR(bar->value(), 1, 1e-4f);
    Frame();
    Down(0, {624, 1200});
    MoveTo(0, {624, 1500}); // a quarter of the 1200 of travel
    Up(0);
    EXPECT_NEAR(ContentTop(), viewTop + 300, 0.01f);
    EXPECT_NEAR(bar->value(), 0.75f, 1e-4f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.75f, 1e-4f);

    bar->SetValue(0); // the bottom of the list in view
    EXPECT_NEAR(ContentTop(), viewTop + 1200, 0.01f);
    EXPECT_NEAR(content->GetScreenRect().x, 624 - 200, 0.01f); // no sideways move
}

TEST_F(VerticalScroll, TheBarStillDrivesTheListAfterTheViewWasSwitchedOffAndOn) {
    scroll->SetEnabled(false);
    scroll->SetEnabled(true);
    bar->SetValue(0);
    EXPECT_NEAR(ContentTop(), 1344 + 300 + 1200, 0.01f);
    view->object().SetActive(false);
    view->object().SetActive(true);
    bar->SetValue(0.5f);
    EXPECT_NEAR(ContentTop(), 1344 + 300 + 600, 0.01f);
}

// A list exactly as tall as its view has nothing to scroll: setting the bar
// leaves it where it is.
TEST_F(VerticalScroll, AListAsTallAsItsViewStaysPutWhenTheBarIsSet) {
    content->SetSizeDelta({0, 600});
    scroll->SetContent(content);
    for (float v : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(v);
        bar->SetValue(v);
        EXPECT_NEAR(ContentTop(), 1344 + 300, 1e-3f);
    }
}

} // namespace th::test
