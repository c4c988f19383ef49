#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/building/ContructionMenu.h"
#include "game/core/MenuGame.h"
#include "game/player/Cam.h"
#include "game/player/Player.h"
#include "game/resources/Harvest.h"
#include "game/resources/InventoryResources.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// The HUD of the shipped main scene, in play, worked by taps.
class MenuGameMainScene : public test::ServicesEnvironment {
protected:
    void Load(int width = Screen::kReferenceWidth, int height = Screen::kReferenceHeight) {
        Screen::SetSize(width, height);
        Assets::SetRoot(TH_ASSETS_DIR);
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frames(10);
        Tap("MenuHome/bPlay");
        Frames(30);
        ASSERT_EQ(QLBehaviour::GAME->state(), Game::States::Playing);
        hud = scene().Find("MenuGame")->GetComponent<MenuGame>();
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(hud->construction(), nullptr);
        ASSERT_NE(hud->inventory(), nullptr);
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }

    // A finger down and up on the middle of the widget, as a player taps it;
    // the clock of Until() starts with the frame of the click.
    void Tap(const std::string& path) {
        SceneObject* o = scene().Find(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path << " is not shown";
        const UiRect r = o->GetComponent<RectTransform>()->GetScreenRect();
        Input::TouchDown(0, r.center());
        Frame();
        Input::TouchUp(0);
        t0 = Time::time();
        Frame();
    }
    // Frames until `done` holds; the game time since the last tap's click,
    // or -1 after 2 s.
    float Until(const std::function<bool()>& done) {
        for (int i = 0; i < 120; ++i) {
            if (done()) return Time::time() - t0;
            Frame();
        }
        return -1;
    }

    Player::Mode mode() const { return QLBehaviour::PLAYER->mode; }
    SceneObject& catalogue() const { return hud->construction()->object(); }
    float catalogueY() const { return catalogue().transform().position().y; }
    bool interactionShown() const { return hud->bInteraction->object().activeSelf(); }

    MenuGame* hud = nullptr;
    float t0 = 0;
};

constexpr float kSlack = 1.5f / 60.0f;

TEST_F(MenuGameMainScene, InPlayTheBagAndBuildAreShownAndTheScreensTheyOpenAreNot) {
    Load();
    EXPECT_EQ(hud->inventory(), scene().Find("MenuGame/Inventory")->GetComponent<InventoryResources>());
    EXPECT_EQ(hud->construction(), scene().Find("MenuGame/ContructionMenu")->GetComponent<ContructionMenu>());
    EXPECT_TRUE(hud->bInventory->object().activeInHierarchy());
    EXPECT_TRUE(hud->bConstruction->object().activeInHierarchy());
    EXPECT_FALSE(hud->RoundEffect->object().activeSelf());
    EXPECT_FALSE(hud->inventory()->object().activeSelf());
    EXPECT_FALSE(catalogue().activeSelf());
    EXPECT_FALSE(hud->bConstructionExit->object().activeInHierarchy()) << "it belongs to the catalogue";
    EXPECT_EQ(mode(), Player::Mode::Base);

    // The effect rests on the bag, so the bag seems to set off itself.
    const UiRect bag = hud->bInventory->GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_TRUE(bag.Contains(glm::vec2(hud->initPosRoundEffect())));
    // The closed catalogue waits where a slide down leaves it, so the first
    // opening rises from the same place as every later one.
    catalogue().GetComponent<RectTransform>()->SyncUp(); // laid out once shown
    EXPECT_NEAR(catalogueY(), 2688.0f / 5.0f, 2.0f);
}

TEST_F(MenuGameMainScene, BuildSlidesTheCatalogueUpInBuilderModeAndDoneSlidesItAwayBackInBase) {
    Load();
    // The harvester rules the button after every frame; off here, so what the
    // HUD itself does to it shows.
    Harvest* harvester = scene().Find("Character")->GetComponent<Harvest>();
    ASSERT_NE(harvester, nullptr);
    harvester->SetEnabled(false);
    hud->bInteraction->object().SetActive(true); // next to a tree
    Tap("MenuGame/bConstruction");
    EXPECT_EQ(mode(), Player::Mode::Build) << "at the tap";
    EXPECT_FALSE(interactionShown());
    EXPECT_TRUE(catalogue().activeSelf());
    const float x = catalogue().transform().position().x;
    const float z = catalogue().transform().position().z;
    EXPECT_LT(catalogueY(), 1344.0f) << "rising, not there yet";
    EXPECT_NEAR(Until([&] { return catalogueY() >= 1344.0f - 1e-3f; }), 0.3f, kSlack);
    EXPECT_EQ(catalogue().transform().position().x, x);
    EXPECT_EQ(catalogue().transform().position().z, z);
    Frames(30);
    EXPECT_NEAR(catalogueY(), 1344.0f, 1e-3f);
    EXPECT_TRUE(hud->bConstructionExit->object().activeInHierarchy());

    Tap("MenuGame/ContructionMenu/bConstructionExit");
    EXPECT_EQ(mode(), Player::Mode::Base) << "at the tap";
    EXPECT_TRUE(interactionShown()) << "at the tap";
    EXPECT_TRUE(catalogue().activeSelf()) << "still sliding down";
    harvester->SetEnabled(true);
    Frames(1);
    EXPECT_FALSE(interactionShown()) << "nothing in reach: the harvester hides it again";
    // Hidden when the slide ends, at a fifth of the height (2688 / 5 = 537).
    EXPECT_NEAR(Until([&] { return !catalogue().activeSelf(); }), 0.3f, kSlack);
    EXPECT_NEAR(catalogueY(), 537.0f, 1e-3f);
    EXPECT_EQ(mode(), Player::Mode::Base);
}

TEST_F(MenuGameMainScene, BuildTappedAgainDuringTheSlideDownKeepsTheCatalogueOpen) {
    Load();
    Tap("MenuGame/bConstruction");
    Frames(30);
    hud->CloseConstruction();
    Frames(6);
    ASSERT_TRUE(catalogue().activeSelf());
    Tap("MenuGame/bConstruction");
    Frames(60);
    EXPECT_TRUE(catalogue().activeSelf()) << "the slide down's end hid a catalogue opened again";
    EXPECT_NEAR(catalogueY(), 1344.0f, 1e-3f);
    EXPECT_EQ(mode(), Player::Mode::Build);
}

TEST_F(MenuGameMainScene, TheBagOpensTheInventoryAndItsCloseButtonBringsTheBagBack) {
    Load();
    Tap("MenuGame/bInventory");
    EXPECT_FALSE(hud->bInventory->object().activeSelf());
    Frames(60);
    EXPECT_TRUE(hud->inventory()->object().activeSelf());
    EXPECT_NEAR(hud->inventory()->transform().localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(mode(), Player::Mode::Base);
    Tap("MenuGame/Inventory/bInventoryExit");
    Frames(60);
    EXPECT_FALSE(hud->inventory()->object().activeSelf());
    EXPECT_TRUE(hud->bInventory->object().activeSelf());
    EXPECT_FALSE(hud->RoundEffect->object().activeSelf());
}

// Where the flight and the slide end, from the main camera's rendered size:
// the centre by whole halves, the open catalogue at a float half, the closed
// one at a whole fifth.
struct Sized {
    int width, height;
    float renderScale;
    glm::vec2 centre;
    float open, closed;
};

class MenuGamePositions : public MenuGameMainScene, public ::testing::WithParamInterface<Sized> {};

TEST_P(MenuGamePositions, FollowTheRenderedSize) {
    const Sized s = GetParam();
    Load(s.width, s.height);
    QLBehaviour::CAM->qlCamera->renderScale = s.renderScale;
    hud->OpenInventory();
    hud->OpenContruction();
    Frames(60);
    const glm::vec3 at = hud->RoundEffect->transform().position();
    EXPECT_NEAR(at.x, s.centre.x, 1e-3f);
    EXPECT_NEAR(at.y, s.centre.y, 1e-3f);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_NEAR(catalogueY(), s.open, 1e-3f);
    hud->CloseConstruction();
    Frames(30);
    EXPECT_FALSE(catalogue().activeSelf());
    EXPECT_NEAR(catalogueY(), s.closed, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuGamePositions,
                         ::testing::Values(Sized{1080, 2400, 1.0f, {540, 1200}, 1200.0f, 480.0f},
                                           Sized{1248, 2688, 1.0f, {624, 1344}, 1344.0f, 537.0f},
                                           Sized{1081, 2401, 1.0f, {540, 1200}, 1200.5f, 480.0f},
                                           Sized{1248, 2688, 0.5f, {312, 672}, 672.0f, 268.0f}),
                         [](const ::testing::TestParamInfo<Sized>& i) {
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height) +
                                    (i.param.renderScale < 1 ? "_HalfResolution" : "");
                         });

} // namespace
} // namespace th
