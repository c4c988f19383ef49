/*
 * Loads the real main scene inside the services environment and checks it from outside: which
 * references are bound, which screen is active, what the buttons do and what reaches the screen.
 * The base fixture supplies loading, clicks by object path and a four-digit summary of the menus.
 * The render fixture adds a renderer on a shared GL window, so its tests can save screenshots,
 * read pixels back and count allocations per frame. Each test calls `Load` before it touches the
 * game or a path, because both exist only once the scene is in place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/input/WidgetLocator.h"
#include "engine/render/CurvedWorldController.h"
#include "engine/render/GlFixture.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "support/CountingAllocator.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

using States = Game::States;

// The main scene as the game loads it: the services first, then the game and
// its screens, all bound by the file.
class MainSceneTest : public test::ServicesEnvironment {
protected:
    // A failed ASSERT_TRUE returns from this helper only; the test that called it carries on. The
    // log capture opens before the load, so complaints from the load and from the first frame are
    // both collected.
    void Load() {
        Assets::SetRoot(TH_ASSETS_DIR);
        LogCapture log;
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frame();
        // The only complaint of a clean load: no ad units are configured.
        for (const auto& e : log.Entries()) {
            // ADD_FAILURE does not stop the loop, so one run lists every unexpected warning or
            // error.
            if (e.level >= LogLevel::Warning && e.text.find("[Ads] not init") == std::string::npos)
                ADD_FAILURE() << e.text;
        }
    }
    // Reads the registry slot at each call instead of keeping a pointer, so it is null while no
    // game is registered.
    Game* game() const { return QLBehaviour::GAME.Get(); }
    // A missing path fails the test and then reads as inactive. An object whose own flag is on
    // still counts as hidden when a parent is off.
    bool Active(const char* path) {
        SceneObject* o = scene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeInHierarchy();
    }
    // One digit per menu in the order home, game, lose, win: "0100" means that only the game menu
    // is active. Comparing the whole string also catches a second menu left open.
    std::string Shown() {
        std::string s;
        for (const char* p : {"MenuHome", "MenuGame", "MenuLose", "MenuWin"})
            s += Active(p) ? '1' : '0';
        return s;
    }
    // Invokes the button's event directly, without pointer input or hit testing, so a click here
    // does not prove that the button is visible or reachable. Tests check visibility apart,
    // through `Active` and `Shown`.
    void Click(const char* path) {
        Button* b = scene().Find(path) ? scene().Find(path)->GetComponent<Button>() : nullptr;
        ASSERT_NE(b, nullptr) << path;
        b->onClick.Invoke();
    }
};

TEST_F(MainSceneTest, TheServicesComeFirstAndEveryScreenIsBound) {
    Load();
    ASSERT_FALSE(scene().roots().empty());
    EXPECT_NE(scene().roots().front()->GetComponent<QLManager>(), nullptr);
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->qlManager().Get(), QLManager::instance.Get()) << "the game found the services manager";
    EXPECT_EQ(QLBehaviour::DATAMANAGER.Get(), scene().Find("DataManager")->GetComponent<DataManager>());
    // Every registry slot is filled by the scene itself.
    EXPECT_TRUE(QLBehaviour::RESOURCESMANAGER) << "no map loader in the scene";
    EXPECT_TRUE(QLBehaviour::PLAYER);
    EXPECT_TRUE(QLBehaviour::CAM);
    EXPECT_TRUE(QLBehaviour::GAME);
    EXPECT_NE(game()->curvedWorldController.Get(), nullptr);
    QLManager* m = QLManager::instance.Get();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->qlConfig.Get(), nullptr);
    EXPECT_NE(m->adsManager(), nullptr);
    EXPECT_NE(m->settingManager(), nullptr);
    EXPECT_NE(m->noInternetManager(), nullptr);
    EXPECT_NE(m->vibrationManager(), nullptr);
    EXPECT_NE(m->dataManager(), nullptr);
    // The four menus have different types, so each is cast to the shared base to fit in one list.
    // Casting a null pointer keeps it null, so an unbound menu is still caught.
    for (auto* menu : {static_cast<AMenu*>(game()->menuHome.Get()), static_cast<AMenu*>(game()->menuGame.Get()),
                       static_cast<AMenu*>(game()->menuLose.Get()), static_cast<AMenu*>(game()->menuWin.Get())})
        EXPECT_NE(menu, nullptr);
    EXPECT_NE(game()->menuHome->bPlay.Get(), nullptr);
    EXPECT_NE(game()->menuHome->bSetting.Get(), nullptr);
    EXPECT_NE(game()->menuWin->bNext.Get(), nullptr);
    EXPECT_NE(game()->menuLose->bRetry.Get(), nullptr);
    EXPECT_NE(game()->menuGame->bInventory.Get(), nullptr);
    EXPECT_NE(game()->menuGame->bConstruction.Get(), nullptr);
    EXPECT_NE(game()->menuGame->bInteraction.Get(), nullptr);
    EXPECT_NE(m->settingManager()->bClose.Get(), nullptr);
}

TEST_F(MainSceneTest, TheButtonsDriveTheFlow) {
    Load();
    EXPECT_EQ(game()->state(), States::Home);
    EXPECT_EQ(Shown(), "1000");
    EXPECT_FALSE(Active("QLManager/SettingManager"));
    EXPECT_FALSE(Active("QLManager/NoInternetManager/NoInternet"));

    Click("MenuHome/bSetting");
    EXPECT_TRUE(Active("QLManager/SettingManager"));
    Frame();
    Click("QLManager/SettingManager/Panel/bClose");
    EXPECT_FALSE(Active("QLManager/SettingManager"));

    Click("MenuHome/bPlay");
    EXPECT_EQ(game()->state(), States::Playing);
    EXPECT_EQ(Shown(), "0100");
    game()->Lose();
    Frame();
    EXPECT_EQ(Shown(), "0010");
    Click("MenuLose/Panel/bRetry");
    EXPECT_EQ(game()->state(), States::Home);
    Frame();
    Click("MenuHome/bPlay");
    game()->Win();
    Frame();
    EXPECT_EQ(Shown(), "0001");
    Click("MenuWin/Panel/bNext");
    EXPECT_EQ(Shown(), "1000");
    // The saved level starts at 1 and the single win moved it to 2. The loss before it left the
    // level alone.
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), 2);
}

// Draws each screen of the main scene. The screenshots go to
// $TH_SCREENS_DIR (default: the temp folder) to be looked at.
class MainSceneRender : public MainSceneTest {
protected:
    // The base set-up runs first because the renderer needs the scene. GTEST_SKIP returns from
    // here and the test body is then not run, so `renderer_` is never used while null.
    void SetUp() override {
        MainSceneTest::SetUp();
        window_ = test::SharedGlWindow();
        if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        window_->MakeCurrent();
        // The scene takes ownership through the unique_ptr; `renderer_` only borrows it and must
        // not be used after the scene is gone.
        renderer_ = scene().AddSystem(std::make_unique<Renderer>(scene()));
        renderer_->SetMsaaSamples(1);
        const char* env = std::getenv("TH_SCREENS_DIR");
        dir_ = env ? env : std::filesystem::temp_directory_path().string();
    }
    // The colour drawn on a button's face, right of its label.
    Color32 ButtonColor(const char* path) {
        std::string why;
        SceneObject* o = scene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        // EXPECT_NE records the failure but does not return, so the null object has to be turned
        // away here.
        if (!o) return {};
        EXPECT_TRUE(WidgetLocator::Find(*o, why)) << path << ": " << why;
        const UiRect r = o->GetComponent<RectTransform>()->GetScreenRect();
        Texture shot;
        EXPECT_TRUE(renderer_->ReadPixels(shot));
        // The point lies 88% across and 55% along the height: a button at x 100 and 200 wide is
        // sampled at x 276. The pixels are stored row by row, so in an image 1248 wide the point
        // (276, 105) is entry 105 * 1248 + 276 = 131316.
        const glm::vec2 p{r.x + r.width * 0.88f, r.y + r.height * 0.55f};
        return shot.pixels32()[static_cast<std::size_t>(p.y) * shot.width() + static_cast<std::size_t>(p.x)];
    }
    // Runs two frames first so that a state change made just before is in the picture.
    // `ButtonColor` runs no frame of its own and reads what was drawn last, so it is called after
    // this.
    void Save(const char* name) {
        Frames(2);
        EXPECT_TRUE(renderer_->SaveScreenshot((std::filesystem::path(dir_) / name).string()));
    }

    Window* window_ = nullptr;
    Renderer* renderer_ = nullptr;
    std::string dir_;
};

TEST_F(MainSceneRender, EveryScreenIsDrawnInTheGamesColours) {
    ASSERT_TRUE(renderer_->ok());
    Load();
    Save("th_screen_home.png");
    const Color32 play = ButtonColor("MenuHome/bPlay");
    // Bounds rather than an exact colour: strong red with little blue passes, and small
    // differences in blending do not fail the test.
    EXPECT_GT(play.r, 220);
    EXPECT_LT(play.b, 90);

    Click("MenuHome/bSetting");
    Save("th_screen_settings.png");
    Click("QLManager/SettingManager/Panel/bClose");

    Click("MenuHome/bPlay");
    Save("th_screen_game.png");
    game()->Win();
    Save("th_screen_win.png");
    const Color32 next = ButtonColor("MenuWin/Panel/bNext");
    EXPECT_GT(next.g, 150);
    EXPECT_LT(next.b, 120);
    Click("MenuWin/Panel/bNext");
    Click("MenuHome/bPlay");
    game()->Lose();
    Save("th_screen_lose.png");

    // Connectivity is forced off before the return to home, so the frames run by `Save` already
    // see the device as offline.
    Device::SetReachabilityOverride(false);
    game()->SetState(States::Home);
    Save("th_screen_offline.png");
    EXPECT_TRUE(Active("QLManager/NoInternetManager/NoInternet"));
}

// Counted on every thread: the home screen's connectivity check reads the
// machine's real answer, and the worker behind it is asked again every frame.
TEST_F(MainSceneRender, FramesOfEachScreenAllocateNothingOnceWarm) {
    ASSERT_TRUE(renderer_->ok());
    Load();
    // Warms a screen up, then counts over ten frames. The counter is created after the warm-up, so
    // the allocations of those first five frames are left out.
    auto quiet = [&](const char* screen) {
        Frames(5); // glyphs baked, buffers grown
        const auto drawn = renderer_->stats().frames;
        test::AllocationCounter allocations;
        for (int i = 0; i < 10; ++i) {
            Device::RefreshReachability();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the worker answers meanwhile
        }
        EXPECT_EQ(allocations.count(), 0u) << screen;
        // Without this, a renderer that skipped its frames would also pass with zero allocations.
        EXPECT_EQ(renderer_->stats().frames, drawn + 10) << screen << ": every frame is drawn";
        EXPECT_GT(renderer_->stats().uiDrawCalls, 0) << screen;
    };
    quiet("home");
    Click("MenuHome/bPlay");
    quiet("game");
    game()->Lose();
    quiet("lose");
    Click("MenuLose/Panel/bRetry");
    // The override comes before the last round, so its warm-up frames also cover the offline panel
    // appearing.
    Device::SetReachabilityOverride(false);
    quiet("home, offline");
    EXPECT_TRUE(Active("QLManager/NoInternetManager/NoInternet"));
}

} // namespace
} // namespace th
