#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/device/Haptics.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/AdNetwork.h"
#include "engine/storage/Prefs.h"
#include "engine/storage/PrefsDispatch.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/core/MenuHome.h"
#include "game/core/MenuLose.h"
#include "game/core/MenuWin.h"
#include "game/persistence/DataManager.h"
#include "game/services/QLManager.h"

namespace th::test {

// A fresh in-memory store, a stand-in ad network and counting haptics of the
// test's own, and a clean clock; every test starts from nothing.
class ServicesEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::Close();
        Prefs::DeleteAll();
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
        Input::Reset();
        Time::Reset();
        Time::SetTimeScale(1);
        network = std::make_unique<StandInAdNetwork>();
        AdNetwork::SetPlatform(network.get());
        Haptics::SetPlatform(&haptics);
        config = std::make_unique<QLConfig>();
        config->Vibration = true;
        // Every preset runs the suite as a developer build (the asan preset
        // defines NDEBUG too); the store build's log switch has its own test.
        keptDeveloperBuild_ = QLManager::developerBuild;
        QLManager::developerBuild = true;
    }
    void TearDown() override {
        QLManager::developerBuild = keptDeveloperBuild_;
        scene_.reset();
        AdNetwork::SetPlatform(nullptr);
        Haptics::SetPlatform(nullptr);
        Device::SetReachabilityOverride(std::nullopt);
        Time::SetTimeScale(1);
        Prefs::DeleteAll();
    }

    bool keptDeveloperBuild_ = true;

    Scene& scene() {
        if (!scene_) {
            scene_ = std::make_unique<Scene>();
            scene_->AddSystem(std::make_unique<InputSystem>());
            scene_->AddSystem(std::make_unique<PrefsDispatch>());
        }
        return *scene_;
    }
    void DestroyScene() { scene_.reset(); }
    void Frame() { scene().Frame(1.0f / 60.0f); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

    // The services object as the main scene has it: the manager and its
    // children, the settings screen inactive.
    QLManager* AddServices() {
        scene().BeginDeferAwake();
        SceneObject* root = scene().CreateObject("QLManager");
        auto* m = root->AddComponent<QLManager>();
        m->qlConfig = config.get();
        scene().CreateObject("Data", root)->AddComponent<QLDataManager>();
        ads = scene().CreateObject("Ads", root)->AddComponent<AdsManager>();
        noInternetScreen = scene().CreateObject("NoInternet", root);
        noInternet = scene().CreateObject("Connectivity", root)->AddComponent<NoInternetManager>();
        noInternet->canvas = noInternetScreen;
        SceneObject* settings = scene().CreateObject("Settings", root);
        settings->SetActive(false);
        settingManager = settings->AddComponent<SettingManager>();
        vibration = scene().CreateObject("Vibration", root)->AddComponent<VibrationManager>();
        scene().EndDeferAwake();
        return m;
    }

    std::unique_ptr<StandInAdNetwork> network;
    CountingHaptics haptics;
    std::unique_ptr<QLConfig> config;
    AdsManager* ads = nullptr;
    NoInternetManager* noInternet = nullptr;
    SceneObject* noInternetScreen = nullptr;
    SettingManager* settingManager = nullptr;
    VibrationManager* vibration = nullptr;

private:
    std::unique_ptr<Scene> scene_;
};

// The game around a play: services first, then Game, DataManager and the
// four screens, each screen a canvas with its buttons, created the way a
// scene file is (every reference set before the creation steps run).
class GameFixture : public ServicesEnvironment {
protected:
    // Extra managers under the services object, made with the others.
    std::function<void(QLManager&)> moreServices;
    void BuildGame() {
        scene().BeginDeferAwake();
        services = AddServices();
        if (moreServices) moreServices(*services);
        game = scene().CreateObject("Game")->AddComponent<Game>();
        data = scene().CreateObject("DataManager")->AddComponent<DataManager>();
        home = MakeScreen<MenuHome>("MenuHome");
        home->bPlay = MakeButton(home->object(), "bPlay", {0, -200});
        home->bSetting = MakeButton(home->object(), "bSetting", {400, 1100});
        hud = MakeScreen<MenuGame>("MenuGame");
        lose = MakeScreen<MenuLose>("MenuLose");
        lose->bRetry = MakeButton(lose->object(), "bRetry", {0, -300});
        win = MakeScreen<MenuWin>("MenuWin");
        win->bNext = MakeButton(win->object(), "bNext", {0, -300});
        game->menuHome = home;
        game->menuGame = hud;
        game->menuLose = lose;
        game->menuWin = win;
        scene().EndDeferAwake();
    }

    template <class T> T* MakeScreen(const char* name) {
        SceneObject* o = scene().CreateObject(name);
        o->AddComponent<Canvas>();
        return o->AddComponent<T>();
    }
    Button* MakeButton(SceneObject& parent, const char* name, glm::vec2 pos) {
        SceneObject* o = scene().CreateObject(name, &parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetSizeDelta({400, 160});
        rt->SetAnchoredPosition(pos);
        o->AddComponent<Image>();
        return o->AddComponent<Button>();
    }

    // Which of the four screens are shown, as "home game lose win" flags.
    std::string Shown() const {
        std::string s;
        for (const AMenu* m : {static_cast<const AMenu*>(home), static_cast<const AMenu*>(hud),
                               static_cast<const AMenu*>(lose), static_cast<const AMenu*>(win)}) {
            s += m->object().activeSelf() ? '1' : '0';
        }
        return s;
    }

    // A config with an interstitial unit and no interval, so the second
    // request of the process may show one.
    void AllowInterstitials() {
        config->AndroidInterstitial = "inter-unit";
        config->InterstitialInterval = 0;
    }

    QLManager* services = nullptr;
    Game* game = nullptr;
    DataManager* data = nullptr;
    MenuHome* home = nullptr;
    MenuGame* hud = nullptr;
    MenuLose* lose = nullptr;
    MenuWin* win = nullptr;
};

} // namespace th::test
