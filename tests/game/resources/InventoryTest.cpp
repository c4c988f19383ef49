/*
 * Checks the inventory screen, made from the game's own templates, over a catalogue of chosen
 * size. Build makes the resources, the manager that lists them and an inactive screen; Count sets
 * amounts, and Open shows the screen and runs the frame in which its pages are built. From there
 * the tests press the arrows through onClick and read back the cells, the arrows, the aimed scroll
 * value and the scrollbar. The resources belong to the fixture and not to the scene, so their
 * amounts outlast a screen that is replaced. A test that builds more than once must destroy the
 * scene and null inventory before the next Build.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/resources/RESManager.h"
#include "game/resources/RESSettings.h"
#include "tests/game/GameFixture.h"
#include "tests/game/resources/InventoryAccess.h"

namespace th {
namespace {

using Access = InventoryTestAccess;
using Looks = std::vector<std::string>;

// The game's own inventory templates (screen, page, cell) over a catalogue
// of the test's: resources R0, R1, ... each with an icon of its own. The
// screen sits inactive on a canvas, as the HUD holds it.
class InventoryTest : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
        screenTemplate = Assets::LoadTemplate("templates/Inventory");
        ASSERT_NE(screenTemplate, nullptr);
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }

    void Build(int count) {
        // The previous scene must be gone by now: its manager was handed plain pointers to the
        // resources freed here.
        resources.clear();
        icons.clear();
        for (int i = 0; i < count; ++i) {
            auto r = std::make_unique<RESSettings>();
            r->SetName("R" + std::to_string(i));
            // No texture is needed: the tests compare icons by sprite address, so it is enough
            // that each resource has a sprite of its own.
            icons.push_back(Sprite::Create(nullptr, {0, 0, 8, 8}));
            r->icon = icons.back().get();
            resources.push_back(std::move(r));
        }
        // The manager's list is filled before EndDeferAwake, so it wakes with the whole catalogue
        // in place.
        scene().BeginDeferAwake();
        scene().CreateObject("DataManager")->AddComponent<DataManager>();
        manager = scene().CreateObject("RESManager")->AddComponent<RESManager>();
        for (const auto& r : resources)
            manager->Resources.emplace_back(r.get());
        canvas = scene().CreateObject("MenuGame");
        canvas->AddComponent<Canvas>();
        scene().EndDeferAwake();
        MakeScreen();
    }
    // A new copy of the screen, as the next launch has it.
    void MakeScreen() {
        // Callers that have destroyed the scene set inventory to null first, because the object it
        // pointed to is gone and must not be destroyed again.
        if (inventory) DestroyImmediate(&inventory->object());
        // With the canvas off, the new copy cannot become active in the hierarchy before it is
        // switched off itself; otherwise it could wake ahead of the first Display.
        canvas->SetActive(false);
        SceneObject* o = Instantiate(*screenTemplate, canvas);
        ASSERT_NE(o, nullptr);
        o->SetName("Inventory");
        o->SetActive(false);
        canvas->SetActive(true);
        inventory = o->GetComponent<InventoryResources>();
        ASSERT_NE(inventory, nullptr);
    }
    void Count(int i, int amount) { resources[i]->Set(amount); }

    // Opened as the HUD opens it (it is built on its first frame shown).
    void Open() {
        inventory->Display();
        Frame();
    }
    void Reopen() {
        inventory->Hide();
        Frame();
        Open();
    }

    Looks PageLooks(std::size_t k) {
        Looks out;
        for (const Ref<ResourceItem>& c : inventory->pages()[k]->resourceItems)
            out.push_back(Access::Look(*c));
        return out;
    }
    // Nine cells to a page: cell 12 is on page 12 / 9 = 1 at place 12 % 9 = 3. The pages must have
    // been built.
    ResourceItem* Cell(int i) { return inventory->pages()[i / 9]->resourceItems[i % 9].Get(); }
    bool LeftShown() const { return inventory->leftArrow->object().activeSelf(); }
    bool RightShown() const { return inventory->rightArrow->object().activeSelf(); }
    void TapRight() { inventory->rightArrow->onClick.Invoke(); }
    void TapLeft() { inventory->leftArrow->onClick.Invoke(); }
    float BarValue() const { return inventory->scrollRect->horizontalScrollbar()->value(); }

    Template* screenTemplate = nullptr;
    std::vector<std::unique_ptr<RESSettings>> resources;
    std::vector<std::unique_ptr<Sprite>> icons;
    RESManager* manager = nullptr;
    SceneObject* canvas = nullptr;
    InventoryResources* inventory = nullptr;
};

TEST_F(InventoryTest, NineResourcesToAPageInCatalogueOrderWithFillersAfterTheLast) {
    struct Case {
        int resources;
        std::size_t pages;
        bool right;
    };
    // The counts sit at the page limits: 0 gives no page, 9 just fills one, 10 opens a second, and
    // 28 leaves a fourth page with one resource and eight fillers.
    for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{9, 1, false}, Case{10, 2, true}, Case{11, 2, true},
                         Case{18, 2, true}, Case{28, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.resources) + " resources");
        DestroyScene();
        inventory = nullptr;
        Build(c.resources);
        // Amounts start at 1, since a resource at 0 would show as locked.
        for (int i = 0; i < c.resources; ++i)
            Count(i, i + 1);
        LogCapture log;
        Open();
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        ASSERT_EQ(inventory->pages().size(), c.pages);
        EXPECT_FALSE(LeftShown());
        EXPECT_EQ(RightShown(), c.right);
        SceneObject* content = Access::Content(*inventory);
        ASSERT_EQ(content->transform().children().size(), c.pages);
        for (std::size_t k = 0; k < c.pages; ++k) {
            GridResource* page = inventory->pages()[k].Get();
            EXPECT_EQ(&page->object(), &content->transform().GetChild(k).object()) << "page " << k << " in order";
            Looks expected;
            for (std::size_t j = 0; j < 9; ++j) {
                // With 10 resources, page 1 place 0 is i = 9 and reads "R9 10"; place 1 is i = 10,
                // past the end, and reads "-".
                const int i = static_cast<int>(k * 9 + j);
                expected.push_back(i < c.resources ? "R" + std::to_string(i) + " " + std::to_string(i + 1) : "-");
            }
            EXPECT_EQ(PageLooks(k), expected) << "page " << k;
            // The cells sit in the page's grid node; each shows its own icon.
            ASSERT_EQ(page->resourceItems.size(), 9u);
            // The page's resourceName holds no entry for a filler, so the loop ends before the
            // cells for which icons has no sprite.
            for (std::size_t j = 0; j < page->resourceName.size(); ++j) {
                const ResourceItem& cell = *page->resourceItems[j];
                EXPECT_EQ(&cell.transform().parent()->object(), &page->transform().GetChild(0).object());
                EXPECT_EQ(Access::Icon(cell)->sprite().Get(), icons[k * 9 + j].get());
            }
        }
    }
}

TEST_F(InventoryTest, TheRightArrowScrollsToTheSecondPageInFourTenthsOfASecond) {
    Build(10);
    Open();
    Frame(); // the pages are laid side by side
    RectTransform* content = inventory->scrollRect->content();
    // Noted rather than assumed to be 0, so that the checks below measure the travel alone.
    const float startX = content->anchoredPosition().x;
    const float pageWidth = inventory->pages()[0]->GetComponent<RectTransform>()->rect().width;
    ASSERT_GT(pageWidth, 0);

    TapRight();
    EXPECT_EQ(inventory->endValue(), 1.0f);
    EXPECT_TRUE(LeftShown());
    EXPECT_FALSE(RightShown());
    // Halfway in time the curve gives 1 - (1 - 0.5)^2 = 0.75; the margin allows for a frame more
    // or less.
    Seconds(0.2f);
    // Out-quadratic: three quarters of the way at half time.
    EXPECT_NEAR(BarValue(), 0.75f, 0.05f);
    Seconds(0.2f);
    // One more frame, in case the frame durations of the two halves add up to slightly under 0.4
    // s.
    Frame();
    EXPECT_EQ(BarValue(), 1.0f);
    // The content is two pages wide and the view one, so a full bar moves the content left by one
    // page width.
    EXPECT_NEAR(content->anchoredPosition().x, startX - pageWidth, 0.5f) << "the second page fills the view";

    TapLeft();
    EXPECT_EQ(inventory->endValue(), 0.0f);
    EXPECT_FALSE(LeftShown());
    EXPECT_TRUE(RightShown());
    Seconds(0.45f);
    EXPECT_EQ(BarValue(), 0.0f);
    EXPECT_NEAR(content->anchoredPosition().x, startX, 0.5f);
}

TEST_F(InventoryTest, WithFourPagesEachTapMovesAThirdAndATapMidwayRetargets) {
    // 28 resources make 4 pages, and a step of 1 / (4 - 1) is a third of the bar.
    Build(28);
    Open();
    TapRight();
    EXPECT_FLOAT_EQ(inventory->endValue(), 1.0f / 3);
    EXPECT_TRUE(LeftShown() && RightShown());
    Seconds(0.1f);
    // A second tap while the first scroll runs aims further from where it is.
    TapRight();
    // The step is added to the earlier aim of 1/3, not to the bar, which after 0.1 s has come only
    // to about 1/3 * (1 - 0.75^2) = 0.146.
    EXPECT_FLOAT_EQ(inventory->endValue(), 2.0f / 3);
    // Long enough for a full 0.4 s turn counted from the second tap.
    Seconds(0.45f);
    EXPECT_FLOAT_EQ(BarValue(), 2.0f / 3);
    TapRight();
    EXPECT_EQ(inventory->endValue(), 1.0f);
    EXPECT_FALSE(RightShown());
    EXPECT_TRUE(LeftShown());
}

TEST_F(InventoryTest, PagingLandsExactlyOnTheFirstAndLastPages) {
    // Summing steps of 1 / (pages - 1) stops a hair short of 1 with 13 pages
    // and a hair above 0 on the way back with 6: the arrows at the ends would
    // stay shown and lead off the pages.
    for (const int pages : {2, 6, 13, 20}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        DestroyScene();
        inventory = nullptr;
        // Nine resources for each page leave no fillers and give exactly the wanted number of
        // pages.
        Build(pages * 9);
        Open();
        // No frame runs between the taps: the aim and the arrows change within the tap itself,
        // ahead of the scrolling.
        for (int i = 1; i < pages; ++i) {
            ASSERT_TRUE(RightShown()) << "tap " << i;
            TapRight();
        }
        // Compared exactly, because a near match would accept the value a hair short of 1 that
        // this test must catch.
        EXPECT_EQ(inventory->endValue(), 1.0f);
        EXPECT_FALSE(RightShown());
        for (int i = 1; i < pages; ++i) {
            ASSERT_TRUE(LeftShown()) << "tap back " << i;
            TapLeft();
        }
        EXPECT_EQ(inventory->endValue(), 0.0f);
        EXPECT_FALSE(LeftShown());
        EXPECT_TRUE(RightShown());
    }
}

TEST_F(InventoryTest, ReopensOnThePageWhereItWasLeft) {
    Build(10);
    Open();
    TapRight();
    // Longer than a turn, so the bar rests at 1 when the screen closes.
    Seconds(0.5f);
    inventory->Hide();
    Seconds(1);
    Open();
    EXPECT_EQ(inventory->endValue(), 1.0f);
    EXPECT_EQ(BarValue(), 1.0f);
    EXPECT_TRUE(LeftShown());
    EXPECT_FALSE(RightShown());
}

TEST_F(InventoryTest, HiddenMidScrollItReopensSquarelyOnThePageAimedAt) {
    Build(10);
    Open();
    Frame();
    RectTransform* content = inventory->scrollRect->content();
    const float startX = content->anchoredPosition().x;
    const float pageWidth = inventory->pages()[0]->GetComponent<RectTransform>()->rect().width;
    TapRight();
    // The bar is near 0.75 here, so a screen reopened at that position would show parts of both
    // pages.
    Seconds(0.2f);
    inventory->Hide(); // closed before the page has turned all the way
    Seconds(1);
    Open();
    Frame();
    // The aimed value of 1 survives the closing, and the bar is brought to it within the two
    // frames since Display.
    EXPECT_EQ(BarValue(), 1.0f);
    EXPECT_NEAR(content->anchoredPosition().x, startX - pageWidth, 0.5f);
}

TEST_F(InventoryTest, LockedUntilFoundThenShownForGoodUntilTheScreenIsBuiltAnew) {
    Build(4);
    Count(1, 5);
    // A negative amount counts as found: the lock goes by zero alone, not by having stock.
    Count(3, -2);
    Open();
    EXPECT_EQ(PageLooks(0), (Looks{"????? ??? locked", "R1 5", "????? ??? locked", "R3 -2", "-", "-", "-", "-", "-"}));
    // The lock shows the resource's own icon, dark.
    EXPECT_EQ(Access::Lock(*Cell(0))->sprite().Get(), icons[0].get());
    EXPECT_EQ(Access::Icon(*Cell(0))->sprite().Get(), icons[0].get());

    // Counts change while the screen is open: it shows them at the next opening.
    Count(0, 12);
    Count(1, 0);
    Frames(3);
    EXPECT_EQ(Access::Look(*Cell(0)), "????? ??? locked");
    EXPECT_EQ(Access::Look(*Cell(1)), "R1 5");
    Reopen();
    EXPECT_EQ(Access::Look(*Cell(0)), "R0 12");
    EXPECT_EQ(Access::Look(*Cell(1)), "R1 0") << "back to zero keeps its name, without the lock";

    // R0 has been shown with 12, so it stays known at 0; the screen holds that memory, not the
    // amount.
    Count(0, 0);
    Count(1, 3);
    Reopen();
    EXPECT_EQ(Access::Look(*Cell(0)), "R0 0");
    EXPECT_EQ(Access::Look(*Cell(1)), "R1 3");
    Reopen();
    EXPECT_EQ(Access::Look(*Cell(0)), "R0 0") << "still shown the opening after";
    EXPECT_EQ(Access::Look(*Cell(2)), "????? ??? locked");

    // The next launch builds the screen anew: a count of 0 is locked again.
    MakeScreen();
    Open();
    // The amounts carry over while the memory does not: R0 is at 0 and locks, whereas R1 at 3 and
    // R3 at -2 show.
    EXPECT_EQ(PageLooks(0), (Looks{"????? ??? locked", "R1 3", "????? ??? locked", "R3 -2", "-", "-", "-", "-", "-"}));
}

TEST_F(InventoryTest, ShownBeforeItsFirstStartItIsBuiltWithTheCountsOfThatStart) {
    Build(3);
    // Display by itself switches the object on; the pages wait for the next frame.
    inventory->Display();
    EXPECT_TRUE(inventory->object().activeSelf());
    EXPECT_FALSE(Access::Built(*inventory));
    EXPECT_TRUE(inventory->pages().empty());
    // Set after Display but before the first frame, so a cell reading 7 proves that the amounts
    // are taken when the pages are built.
    Count(2, 7);
    Frame();
    ASSERT_EQ(inventory->pages().size(), 1u);
    EXPECT_EQ(Access::Look(*Cell(2)), "R2 7");
    // Three names for nine cells: the fillers add none.
    EXPECT_EQ(inventory->pages()[0]->resourceName, (std::vector<std::string>{"R0", "R1", "R2"}));
}

TEST_F(InventoryTest, MissingTemplatesAreLoggedAndLeaveTheScreenWithoutPages) {
    Build(3);
    // Taken away before the first opening, because that is when the pages are made.
    Access::SetPrefabGrid(*inventory, nullptr);
    LogCapture log;
    Open();
    EXPECT_TRUE(inventory->pages().empty());
    EXPECT_FALSE(LeftShown() || RightShown());
    EXPECT_TRUE(log.Contains("MenuGame/Inventory/InventoryResources: no _prefabGrid; the inventory stays empty",
                             LogLevel::Error));

    // A page template without its cell template: the page shows nothing.
    MakeScreen();
    // This is the page template itself, from which the screen makes its pages, so Page0 will lack
    // a cell template too. TearDown unloads the assets, which keeps the change out of other tests.
    auto* page = Assets::Load<GridResource>("templates/InventoryPage");
    ASSERT_NE(page, nullptr);
    Access::SetPrefabCell(*page, nullptr);
    log.Clear();
    Open();
    // The page is still made and counted, but it holds neither cells nor fillers.
    ASSERT_EQ(inventory->pages().size(), 1u);
    EXPECT_TRUE(inventory->pages()[0]->resourceItems.empty());
    EXPECT_TRUE(log.Contains("MenuGame/Inventory/Panel/Scroll/Content/Page0/GridResource: no _resourceItemPrefab; "
                             "the page stays empty",
                             LogLevel::Error));
}

} // namespace
} // namespace th
