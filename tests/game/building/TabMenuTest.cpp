#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "tests/game/GameFixture.h"
#include "tests/game/building/CatalogueAccess.h"

namespace th {
namespace {

const Color kSelect{0.91f, 0.46f, 0.35f, 1};
const Color kUnselect{0.7f, 0.6f, 0.5f, 1};

// Four tabs over four pages in one horizontal scroll view 600 wide; each
// page is 1500 wide, so every one of them can scroll.
class TabMenuTest : public test::ServicesEnvironment {
protected:
    void Build(int tabs = 4, int pages = 4) {
        scene().BeginDeferAwake();
        SceneObject* root = scene().CreateObject("Catalogue");
        root->AddComponent<Canvas>();
        SceneObject* scrollObject = scene().CreateObject("Scroll", root);
        scrollObject->AddComponent<RectTransform>()->SetSizeDelta({600, 400});
        scroll = scrollObject->AddComponent<ScrollRect>();
        SceneObject* barObject = scene().CreateObject("Scrollbar", root);
        barObject->AddComponent<RectTransform>()->SetSizeDelta({600, 20});
        bar = barObject->AddComponent<Scrollbar>();
        scroll->SetHorizontalScrollbar(bar);
        std::vector<Ref<RectTransform>> pageRefs;
        for (int j = 0; j < pages; ++j) {
            SceneObject* p = scene().CreateObject("Page" + std::to_string(j), scrollObject);
            auto* rt = p->AddComponent<RectTransform>();
            rt->SetPivot({0, 0.5f});
            rt->SetSizeDelta({1500, 400});
            page.push_back(rt);
            pageRefs.emplace_back(rt);
        }
        // The tab menu's tabs sit under a row of its own, one of them inactive:
        // the menu finds them all, in hierarchy order.
        SceneObject* row = scene().CreateObject("Tabs", root);
        for (int j = 0; j < tabs; ++j) {
            SceneObject* t = scene().CreateObject("Tab" + std::to_string(j), row);
            t->AddComponent<RectTransform>();
            t->AddComponent<Image>();
            button.push_back(t->AddComponent<Button>());
            auto* tab = t->AddComponent<ButtonTabMenu>();
            SceneObject* icon = scene().CreateObject("Icon", t);
            icon->AddComponent<RectTransform>();
            SceneObject* line = scene().CreateObject("Line", t);
            line->AddComponent<RectTransform>();
            CatalogueTestAccess::SetTab(*tab, icon->AddComponent<Image>(), line->AddComponent<Image>());
            this->tab.push_back(tab);
        }
        if (tabs > 3) row->transform().children()[3]->object().SetActive(false);
        menu = root->AddComponent<TabMenu>();
        CatalogueTestAccess::SetTabs(*menu, kSelect, kUnselect, scroll, pageRefs);
        scene().EndDeferAwake();
        Frame();
    }

    // "1" for a selected tab and its page, "0" otherwise, checking that the
    // tab's look and the page's activation agree with each other.
    std::string Selection() {
        std::string s;
        for (std::size_t j = 0; j < page.size(); ++j) {
            const bool on = page[j]->object().activeSelf();
            if (j < tab.size()) {
                const ButtonTabMenu& b = *tab[j];
                EXPECT_EQ(b.line()->enabled(), on) << "underline of tab " << j;
                EXPECT_EQ(b.line()->color(), on ? kSelect : kUnselect) << "underline colour of tab " << j;
                EXPECT_EQ(b.icon()->color(), on ? kSelect : kUnselect) << "icon colour of tab " << j;
            }
            s += on ? '1' : '0';
        }
        return s;
    }

    ScrollRect* scroll = nullptr;
    Scrollbar* bar = nullptr;
    TabMenu* menu = nullptr;
    std::vector<RectTransform*> page;
    std::vector<Button*> button;
    std::vector<ButtonTabMenu*> tab;
};

TEST_F(TabMenuTest, StartsOnTheFirstTabAndPage) {
    Build();
    EXPECT_EQ(Selection(), "1000");
    EXPECT_EQ(scroll->content(), page[0]);
    EXPECT_EQ(menu->selected(), 0);
    // The tabs are numbered in hierarchy order, the inactive one included.
    ASSERT_EQ(menu->buttonTabMenus().size(), 4u);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(tab[j]->index(), j);
}

TEST_F(TabMenuTest, TappingATabShowsItsPageFromItsStart) {
    Build();
    // Page 2, scrolled away once: coming back to it starts at its beginning.
    button[2]->onClick.Invoke();
    scroll->SetHorizontalNormalizedPosition(0.6f);
    EXPECT_NEAR(bar->value(), 0.6f, 1e-4f);
    button[1]->onClick.Invoke();
    button[2]->onClick.Invoke();
    EXPECT_EQ(Selection(), "0010");
    EXPECT_EQ(scroll->content(), page[2]);
    EXPECT_EQ(bar->value(), 0.0f);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.0f, 1e-4f);

    // The inactive tab still works once shown, and a tap on the chosen tab keeps it.
    button[3]->onClick.Invoke();
    EXPECT_EQ(Selection(), "0001");
    button[3]->onClick.Invoke();
    EXPECT_EQ(Selection(), "0001");
    EXPECT_EQ(scroll->content(), page[3]);
}

TEST_F(TabMenuTest, WithoutAScrollbarThePageStillStartsAtItsBeginning) {
    Build();
    scroll->SetHorizontalScrollbar(nullptr);
    button[1]->onClick.Invoke();
    scroll->SetHorizontalNormalizedPosition(1.0f);
    button[0]->onClick.Invoke();
    button[1]->onClick.Invoke();
    EXPECT_EQ(scroll->content(), page[1]);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.0f, 1e-4f);
}

TEST_F(TabMenuTest, PagesWithoutATabAreNamedAndTheRestWorks) {
    LogCapture log;
    Build(/*tabs*/ 2, /*pages*/ 3);
    EXPECT_TRUE(log.Contains("Catalogue/TabMenu: 3 pages but 2 tab buttons", LogLevel::Error));
    EXPECT_EQ(Selection(), "100");
    button[1]->onClick.Invoke();
    EXPECT_EQ(Selection(), "010");
    // The tabless page can still be chosen by code, and shows alone.
    menu->ChangeContent(2);
    EXPECT_EQ(Selection(), "001");
}

} // namespace
} // namespace th
