#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/device/SystemLanguage.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/building/Builder.h"
#include "game/building/BuilderController.h"
#include "game/building/ConstructionPlacer.h"
#include "game/building/ConstructionSettings.h"
#include "game/player/Cam.h"
#include "game/player/Player.h"
#include "tests/game/GameFixture.h"
#include "tests/game/building/CatalogueAccess.h"

namespace th {
namespace {

// The catalogue screen of the main scene, opened in play by the HUD, over
// the scene's own catalogue of building types.
class CatalogueMainSceneTest : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frame();
        QLBehaviour::GAME->SetState(Game::States::Playing);
        Frame();
        hud = QLBehaviour::GAME->menuGame.Get();
        ASSERT_NE(hud, nullptr);
        SceneObject* o = scene().Find("MenuGame/ContructionMenu");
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
    MenuGame* hud = nullptr;
    ContructionMenu* menu = nullptr;
    TabMenu* tabs = nullptr;
};

TEST_F(CatalogueMainSceneTest, EveryBuildingTypeHasItsButtonOnItsCategorysTab) {
    EXPECT_FALSE(menu->object().activeInHierarchy());
    LogCapture log;
    hud->OpenContruction();
    Frames(30);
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
    auto* panel = scene().Find("MenuGame/ContructionMenu/Panel")->GetComponent<RectTransform>();
    const UiRect r = panel->GetScreenRect();
    EXPECT_LT(r.y + r.height, Screen::height() * 0.45f);
    EXPECT_LE(r.y, 0.0f);
}

// In builder mode, a tap on a button of the scene's catalogue puts a ghost
// of that type in the middle of the screen; a tap on another replaces it.
TEST_F(CatalogueMainSceneTest, ItsButtonsMakeGhostsAtTheScreenCentre) {
    hud->OpenContruction();
    Frames(90);
    auto tap = [&](const char* path) {
        SceneObject* o = scene().Find(path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<Button>()->onClick.Invoke();
        Frames(2);
    };
    // The ghost is held by the placer while it is being placed.
    auto held = [&]() -> SceneObject* {
        ConstructionPlacer* placer = QLBehaviour::PLAYER->builderController()->placer.Get();
        AConstruction* c = placer ? placer->construction() : nullptr;
        return c ? &c->object() : nullptr;
    };
    tap("MenuGame/ContructionMenu/Panel/Scroll/PageBuildings/House");
    SceneObject* house = held();
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->name(), "House");
    EXPECT_EQ(QLBehaviour::PLAYER->builderController()->mode(), BuilderController::Mode::Create);
    const glm::vec3 at = QLBehaviour::CAM->qlCamera->WorldToScreenPoint(house->transform().position());
    EXPECT_NEAR(at.x, Screen::width() * 0.5f, Screen::width() * 0.05f);
    EXPECT_NEAR(at.y, Screen::height() * 0.5f, Screen::height() * 0.05f);

    const Ref<SceneObject> first(house);
    tap("MenuGame/ContructionMenu/Panel/Tabs/TabUtilities");
    tap("MenuGame/ContructionMenu/Panel/Scroll/PageUtilities/Windmill");
    ASSERT_NE(held(), nullptr);
    EXPECT_EQ(held()->name(), "Windmill");
    Frames(20); // it shrinks away first
    EXPECT_FALSE(first) << "the first ghost is gone";
    EXPECT_TRUE(menu->object().activeInHierarchy());
}

} // namespace
} // namespace th

namespace th {
namespace {

// On a French device the catalogue's tabs read French from the first launch.
class CatalogueLanguage : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        SystemLocale::SetLanguageOverride(SystemLanguage::French);
        Assets::SetRoot(TH_ASSETS_DIR);
    }
    void TearDown() override {
        SystemLocale::SetLanguageOverride(std::nullopt);
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }
};

TEST_F(CatalogueLanguage, TheTabsAreTranslated) {
    ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
    Frame();
    QLBehaviour::GAME->SetState(Game::States::Playing);
    auto* menu = scene().Find("MenuGame/ContructionMenu")->GetComponent<ContructionMenu>();
    ASSERT_NE(menu, nullptr);
    QLBehaviour::GAME->menuGame->OpenContruction();
    Frames(2);
    std::vector<std::string> labels;
    for (const char* tab : {"TabBuildings", "TabDecorations", "TabUtilities", "TabOther"}) {
        SceneObject* o = scene().Find(std::string("MenuGame/ContructionMenu/Panel/Tabs/") + tab + "/Label");
        ASSERT_NE(o, nullptr) << tab;
        labels.push_back(o->GetComponent<Text>()->text());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Bâtiments", "Décorations", "Utilitaires", "Autres"}));
}

} // namespace
} // namespace th
