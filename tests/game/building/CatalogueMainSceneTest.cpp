#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/building/Builder.h"
#include "game/building/ConstructionSettings.h"
#include "tests/game/GameFixture.h"
#include "tests/game/building/CatalogueAccess.h"

namespace th {
namespace {

// The catalogue screen of the main scene, opened in play as the runner's
// `call` opens it, over the scene's own catalogue of building types.
class CatalogueMainSceneTest : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frame();
        SceneObject* o = scene().Find("Catalogue/ContructionMenu");
        ASSERT_NE(o, nullptr);
        menu = o->GetComponent<ContructionMenu>();
        tabs = o->GetComponentInChildren<TabMenu>(true);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(tabs, nullptr);
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }
    ContructionMenu* menu = nullptr;
    TabMenu* tabs = nullptr;
};

TEST_F(CatalogueMainSceneTest, EveryBuildingTypeHasItsButtonOnItsCategorysTab) {
    EXPECT_FALSE(menu->object().activeInHierarchy());
    LogCapture log;
    menu->Display();
    Frames(2);
    for (const auto& e : log.Entries())
        if (e.level >= LogLevel::Warning) ADD_FAILURE() << e.text;

    // The menu's category nodes are the tab menu's pages, in the same order:
    // tab j shows the types of category j.
    ASSERT_EQ(menu->contents().size(), 4u);
    ASSERT_EQ(tabs->contents().size(), 4u);
    ASSERT_EQ(tabs->buttonTabMenus().size(), 4u);
    for (std::size_t j = 0; j < 4; ++j)
        EXPECT_EQ(&tabs->contents()[j]->object(), menu->contents()[j].Get()) << "page " << j;

    const auto& catalogue = Builder::GetConstructionsSettings();
    ASSERT_GE(catalogue.size(), 6u);
    std::vector<std::vector<std::string>> expected(4), shown(4);
    for (const auto& s : catalogue)
        expected[static_cast<std::size_t>(s->category)].push_back(s->name());
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_FALSE(expected[j].empty()) << "category " << j << " has no building type";
        for (const Transform* t : menu->contents()[j]->transform().children()) {
            auto* b = t->object().GetComponent<bConstructionItem>();
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->settings()->icon.Get() != nullptr, true) << t->object().name();
            shown[j].push_back(t->object().name());
            EXPECT_EQ(t->object().GetComponentInChildren<Text>(true)->text(), t->object().name());
        }
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(tabs->selected(), 0);
    EXPECT_TRUE(menu->contents()[0]->activeInHierarchy());

    // The open catalogue keeps to the lower part of the screen: the ghost,
    // made at the centre, stays in view above it.
    auto* panel = scene().Find("Catalogue/ContructionMenu/Panel")->GetComponent<RectTransform>();
    const UiRect r = panel->GetScreenRect();
    EXPECT_LT(r.y + r.height, Screen::height() * 0.45f);
    EXPECT_LE(r.y, 0.0f);
}

} // namespace
} // namespace th
