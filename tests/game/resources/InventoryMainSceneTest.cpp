/*
 * Opens the inventory inside the real main scene and turns its pages with simulated touches, so
 * that layout, widget lookup and input are exercised together. Play must come first: it loads the
 * scene, presses the play button and finds the inventory that the tests work on. Where then gives
 * the point to touch for a widget, Tap sends the touch, and InView tells from screen rectangles
 * whether a cell can be seen. The arrows on offer and the cells in view together show which page
 * is up.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/data/Assets.h"
#include "engine/input/Input.h"
#include "engine/input/WidgetLocator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/resources/RESManager.h"
#include "tests/game/GameFixture.h"
#include "tests/game/resources/InventoryAccess.h"

namespace th {
namespace {

// The inventory of the main scene over the shipped catalogue, opened in
// play as a script's `call` opens it, and paged with real taps.
class InventoryMainSceneTest : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }
    // The inventory is looked up anew at each call, since the looping test destroys the scene
    // between passes and the former one goes with it.
    void Play() {
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frame();
        scene().Find("MenuHome/bPlay")->GetComponent<Button>()->onClick.Invoke();
        Frames(2);
        ASSERT_EQ(QLBehaviour::GAME->state(), Game::States::Playing);
        SceneObject* o = scene().Find("MenuGame/Inventory");
        ASSERT_NE(o, nullptr);
        inventory = o->GetComponent<InventoryResources>();
        ASSERT_NE(inventory, nullptr);
    }
    // Gives nothing for a widget that offers no point to touch, such as a hidden arrow. A path
    // that names no object is also reported as a failure, so a mistyped path cannot pass for a
    // hidden widget.
    std::optional<glm::vec2> Where(const std::string& path) {
        SceneObject* o = scene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        std::string why;
        return o ? WidgetLocator::Find(*o, why) : std::nullopt;
    }
    // Press and release fall in different frames, and the two frames after the release let the
    // click take effect before the caller looks.
    void Tap(glm::vec2 at) {
        Input::TouchDown(0, at);
        Frames(2);
        Input::TouchUp(0);
        Frames(2);
    }
    // The cell's centre is inside the scroll view (cells take no touch, so
    // they are found by their rectangle rather than by a tap).
    bool InView(const std::string& path) {
        SceneObject* o = scene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        // An inactive cell is simply out of view, which is not a failure.
        if (!o || !o->activeInHierarchy()) return false;
        const UiRect r = o->GetComponent<RectTransform>()->GetScreenRect();
        const glm::vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        const UiRect view = inventory->scrollRect->GetComponent<RectTransform>()->GetScreenRect();
        return at.x > view.x && at.x < view.x + view.width && at.y > view.y && at.y < view.y + view.height;
    }

    InventoryResources* inventory = nullptr;
};

TEST_F(InventoryMainSceneTest, TheShippedCatalogueFillsTwoPagesAndTheArrowTurnsToTheSecond) {
    const std::string page1 = "MenuGame/Inventory/Panel/Scroll/Content/Page1/Grid/";
    // The second size is exactly half the first, so the same layout must hold at both scales.
    for (const auto& [w, h] : {std::pair{1248, 2688}, std::pair{624, 1344}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        DestroyScene();
        Screen::SetSize(w, h);
        // Stock is kept in Prefs between launches; without this a stored amount could come back
        // and the cell would not read "Log 8".
        Prefs::DeleteAll();
        Play();
        RESManager::Add("Log", 8);
        RESManager::Add("Flower", 3);
        // Capturing starts once the scene is up, so the warnings found are those of the opening.
        LogCapture log;
        inventory->Display();
        Frames(3);
        for (const auto& e : log.Entries())
            if (e.level >= LogLevel::Warning) ADD_FAILURE() << e.text;

        ASSERT_EQ(inventory->pages().size(), 2u);
        EXPECT_EQ(InventoryTestAccess::Look(*inventory->pages()[0]->resourceItems[0]), "Log 8");
        // Nine cells fill a page, so the first cell of the second page is the tenth resource of
        // the catalogue.
        EXPECT_EQ(InventoryTestAccess::Look(*inventory->pages()[1]->resourceItems[0]), "Flower 3");
        EXPECT_EQ(InventoryTestAccess::Look(*inventory->pages()[1]->resourceItems[1]), "????? ??? locked");
        EXPECT_TRUE(InView("MenuGame/Inventory/Panel/Scroll/Content/Page0/Grid/Log"));
        EXPECT_FALSE(InView(page1 + "Flower"));
        EXPECT_FALSE(Where("MenuGame/Inventory/Panel/LeftArrow"));

        const std::optional<glm::vec2> right = Where("MenuGame/Inventory/Panel/RightArrow");
        ASSERT_TRUE(right);
        Tap(*right);
        // Longer than the 0.4 s a page turn takes, so the bar is at rest. With two pages one step
        // is 1 / (2 - 1) = 1.
        Seconds(0.5f);
        EXPECT_EQ(inventory->endValue(), 1.0f);
        EXPECT_TRUE(InView(page1 + "Flower"));
        EXPECT_TRUE(InView(page1 + "Lavender"));
        EXPECT_FALSE(InView("MenuGame/Inventory/Panel/Scroll/Content/Page0/Grid/Log"));
        EXPECT_FALSE(Where("MenuGame/Inventory/Panel/RightArrow"));

        // And back with the left one.
        const std::optional<glm::vec2> left = Where("MenuGame/Inventory/Panel/LeftArrow");
        ASSERT_TRUE(left);
        Tap(*left);
        Seconds(0.5f);
        EXPECT_TRUE(InView("MenuGame/Inventory/Panel/Scroll/Content/Page0/Grid/Log"));
        EXPECT_EQ(inventory->endValue(), 0.0f);
    }
}

TEST_F(InventoryMainSceneTest, ADragOnThePagesDoesNotMoveThemOffTheirPlace) {
    Play();
    inventory->Display();
    Frames(3);
    // Over the scroll view, on the first page's middle cell.
    const UiRect view = inventory->scrollRect->GetComponent<RectTransform>()->GetScreenRect();
    const std::optional<glm::vec2> at = glm::vec2{view.x + view.width / 2, view.y + view.height / 2};
    Input::TouchDown(0, *at);
    Frame();
    // Ten steps of 40 take the finger 400 to the left, the way that would bring in the second page
    // if the view followed it.
    for (int i = 1; i <= 10; ++i) {
        Input::TouchMove(0, *at - glm::vec2(40.0f * i, 0));
        Frame();
    }
    Input::TouchUp(0);
    // Waiting after the release would reveal a view that coasts or snaps afterwards.
    Frames(30);
    EXPECT_EQ(inventory->scrollRect->horizontalScrollbar()->value(), 0.0f) << "the arrows alone turn the pages";
    EXPECT_TRUE(InView("MenuGame/Inventory/Panel/Scroll/Content/Page0/Grid/Stone"));
}

} // namespace
} // namespace th
