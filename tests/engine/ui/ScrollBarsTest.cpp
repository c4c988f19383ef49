// A scroll view listens to its scrollbars only while it runs, and only to the
// bars it has now: a hidden page's bar, or a bar swapped out, moves nothing.
#include "UiFixture.h"
#include "engine/ui/ScrollRect.h"

namespace th::test {

class ScrollBars : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        view = Node("View", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
        scroll = view->object().AddComponent<ScrollRect>();
        scroll->horizontal = true;
        scroll->vertical = true;
        scroll->inertia = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;
        content = Node("Content", &view->object(), {0, 1}, {0, 1}, {0, 0}, {1200, 1200}, {0, 1});
        scroll->SetContent(content);
    }
    Scrollbar* Bar(const char* name, bool horizontal) {
        auto* b =
            Node(name, nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -400}, {400, 40})->object().AddComponent<Scrollbar>();
        b->direction = horizontal ? Scrollbar::Direction::LeftToRight : Scrollbar::Direction::BottomToTop;
        if (horizontal)
            scroll->SetHorizontalScrollbar(b);
        else
            scroll->SetVerticalScrollbar(b);
        return b;
    }
    glm::vec2 Position() { return scroll->normalizedPosition(); }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollBars, OnlyTheCurrentBarsOfARunningViewMoveIt) {
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        const int axis = horizontal ? 0 : 1;
        Scrollbar* first = Bar(horizontal ? "H1" : "V1", horizontal);
        first->SetValue(0.5f);
        ASSERT_NEAR(Position()[axis], 0.5f, 1e-4f);

        scroll->SetEnabled(false);
        first->SetValue(1);
        EXPECT_NEAR(Position()[axis], 0.5f, 1e-4f) << "a switched-off view stays";
        scroll->SetEnabled(true);

        Scrollbar* second = Bar(horizontal ? "H2" : "V2", horizontal);
        first->SetValue(0);
        EXPECT_NEAR(Position()[axis], second->value(), 1e-4f) << "the old bar moves nothing";
        second->SetValue(0.25f);
        EXPECT_NEAR(Position()[axis], 0.25f, 1e-4f) << "the new bar does";
    }
}

// A view destroyed before its bars lets go of them: a bar moved afterwards
// (the settings page's own bar outliving its list) calls into nothing.
TEST_F(ScrollBars, ADestroyedViewLetsGoOfItsBars) {
    Scrollbar* h = Bar("H", true);
    Scrollbar* v = Bar("V", false);
    ASSERT_EQ(h->onValueChanged.ListenerCount(), 1u);
    ASSERT_EQ(v->onValueChanged.ListenerCount(), 1u);
    scene().DestroyImmediate(&view->object());
    EXPECT_EQ(h->onValueChanged.ListenerCount(), 0u);
    EXPECT_EQ(v->onValueChanged.ListenerCount(), 0u);
    h->SetValue(0.7f);
    v->SetValue(0.7f);
}

// A bar given a new size by code shows it at once: its handle spans that
// share of the bar, at its value's place.
TEST_F(ScrollBars, ABarSizedByCodeResizesItsHandle) {
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        auto* bar =
            Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -400}, {400, 40})->object().AddComponent<Scrollbar>();
        bar->direction = horizontal ? Scrollbar::Direction::LeftToRight : Scrollbar::Direction::BottomToTop;
        RectTransform* handle = Node("Handle", &bar->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        bar->handleRect = handle;
        bar->SetValue(1);
        bar->SetSize(0.25f);
        const int axis = horizontal ? 0 : 1;
        EXPECT_NEAR(handle->anchorMin()[axis], 0.75f, 1e-5f);
        EXPECT_NEAR(handle->anchorMax()[axis], 1.0f, 1e-5f);
        scene().DestroyImmediate(&bar->object());
    }
}

// A bar made with its value and size already set (as a screen file gives
// them) shows its handle in place as soon as it wakes, before any scrolling.
TEST_F(ScrollBars, ABarPlacesItsHandleWhenItWakes) {
    RectTransform* rt = Node("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -400}, {400, 40});
    rt->object().SetActive(false);
    auto* bar = rt->object().AddComponent<Scrollbar>();
    bar->SetSize(0.25f);
    bar->SetValue(1);
    RectTransform* handle = Node("Handle", &rt->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    bar->handleRect = handle;
    rt->object().SetActive(true);
    EXPECT_NEAR(handle->anchorMin().x, 0.75f, 1e-5f);
    EXPECT_NEAR(handle->anchorMax().x, 1.0f, 1e-5f);
}

} // namespace th::test
