/*
 * Drives the settings screen by invoking its buttons' click events, then checks the stored data,
 * the widgets and the managers next to it. SetUp prepares only configuration and files, so a test
 * can still change them before it calls Build, which creates the services and the widgets. Show
 * and at least one Frame follow before the widgets are checked. Prefs, Assets and the
 * configuration live outside the scene, so they carry over when a test destroys the scene and
 * builds a second one.
 */
#include <gtest/gtest.h>

#include "engine/device/SystemInfo.h"
#include "tests/game/services/I18nFixture.h"

namespace th::test {
namespace {

// The settings screen with every widget it names, waiting inactive under the
// services object as in the main scene, and a consent screen beside it.
class SettingsTest : public LocaleTest {
protected:
    void SetUp() override {
        LocaleTest::SetUp();
        config->SoundEffect = true;
        config->SoundMusic = true;
        config->Vibration = true;
        WriteEnFr();
        // Both flags have the same type and size, so the language test tells them apart by sprite
        // pointer.
        WriteFile("Sprites/I18n/EN.json", R"({"type": "Sprite", "rect": [0, 0, 3, 2]})");
        WriteFile("Sprites/I18n/FR.json", R"({"type": "Sprite", "rect": [0, 0, 3, 2]})");
    }
    // Awake is deferred until the managers exist together and the consent canvas is assigned. The
    // widgets are attached after that, which works because the settings object is still inactive;
    // they must be in place before Show.
    void Build() {
        scene().BeginDeferAwake();
        QLManager* m = BuildServices();
        SceneObject* g = scene().CreateObject("GdprManager", &m->object());
        gdpr = g->AddComponent<GdprManager>();
        gdpr->canvas = scene().CreateObject("Consent", g);
        // The privacy entry goes through the ads manager.
        scene().CreateObject("AdsManager", &m->object())->AddComponent<AdsManager>();
        // Read during Build, so a test sets withSound beforehand; otherwise sound stays null.
        if (withSound) sound = scene().CreateObject("Sound", &m->object())->AddComponent<SoundManager>();
        scene().EndDeferAwake();
        SceneObject& s = settingManager->object();
        // The four switches hang under the panel, while close, privacy and version sit directly
        // under the settings object. Hiding an empty panel therefore leaves those three alone.
        SceneObject* panel = scene().CreateObject("Switches", &s);
        settingManager->panelBts = panel;
        settingManager->bSoundEffect = MakeButton(*panel, "bSoundEffect", {-200, 0});
        settingManager->bSoundMusic = MakeButton(*panel, "bSoundMusic", {200, 0});
        settingManager->bVibration = MakeButton(*panel, "bVibration", {-200, -200});
        settingManager->bLang = MakeButton(*panel, "bLang", {200, -200});
        settingManager->bClose = MakeButton(s, "bClose", {0, -800});
        settingManager->bDataPrivacy = MakeButton(s, "bDataPrivacy", {0, -500});
        settingManager->bVersion = MakeButton(s, "bVersion", {0, -650});
        settingManager->tVersion =
            scene().CreateObject("tVersion", &settingManager->bVersion->object())->AddComponent<Text>();
    }
    Button* MakeButton(SceneObject& parent, const char* name, glm::vec2 pos) {
        SceneObject* o = scene().CreateObject(name, &parent);
        o->AddComponent<RectTransform>()->SetAnchoredPosition(pos);
        o->AddComponent<Image>();
        return o->AddComponent<Button>();
    }
    // Reads the button's own flag and not its parents', so a switch under a hidden panel can still
    // count as shown. That is why the panel gets its own digit in the first test.
    static bool Shown(const Ref<Button>& b) { return b->object().activeSelf(); }
    static Color Tint(const Ref<Button>& b) { return b->GetComponent<Image>()->color(); }
    // Invokes the listeners directly, without a pointer event, so neither the button's position
    // nor its interactable state plays a part.
    void Tap(const Ref<Button>& b) { b->onClick.Invoke(); }

    GdprManager* gdpr = nullptr;
    bool withSound = false;
    SoundManager* sound = nullptr;
};

// The panel digit is 1 as soon as one switch is offered: effects alone give 10001, a second
// language alone gives 00011, and nothing at all gives 00000.
TEST_F(SettingsTest, SwitchesAreOfferedOnlyForTheFeaturesTheConfigurationHas) {
    const struct {
        bool effect, music, vibration, twoLanguages;
        const char* shown; // effect music vibration language panel
    } cases[] = {
        {true, true, true, true, "11111"},    {true, false, false, false, "10001"},
        {false, true, false, false, "01001"}, {false, false, true, false, "00101"},
        {false, false, false, true, "00011"}, {false, false, false, false, "00000"},
    };
    for (const auto& c : cases) {
        DestroyScene();
        config->SoundEffect = c.effect;
        config->SoundMusic = c.music;
        config->Vibration = c.vibration;
        // With FR.json gone a single language remains and the language button has nothing to cycle
        // through. UnloadAll then drops what was loaded for the case before, and WriteEnFr at the
        // end of the loop puts the file back for the next one.
        if (!c.twoLanguages) std::filesystem::remove(std::filesystem::path(Assets::Root()) / "I18n/FR.json");
        Assets::UnloadAll();
        Build();
        settingManager->Show();
        Frame();
        std::string shown;
        for (const auto* b : {&settingManager->bSoundEffect, &settingManager->bSoundMusic, &settingManager->bVibration,
                              &settingManager->bLang})
            shown += Shown(*b) ? '1' : '0';
        shown += settingManager->panelBts->activeSelf() ? '1' : '0';
        EXPECT_EQ(shown, c.shown) << c.effect << c.music << c.vibration << c.twoLanguages;
        WriteEnFr();
    }
}

TEST_F(SettingsTest, TogglesAreStoredTintedAndKeptAcrossARelaunch) {
    const auto dir = std::filesystem::path(Assets::Root()) / "store";
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir.string()));
    Build();
    settingManager->Show();
    Frame();
    for (const auto* b : {&settingManager->bSoundEffect, &settingManager->bSoundMusic, &settingManager->bVibration})
        EXPECT_EQ(Tint(*b), SettingManager::COLOR_ON) << "every switch starts on";

    Tap(settingManager->bSoundEffect);
    EXPECT_FALSE(data()->GetSoundEffect());
    EXPECT_EQ(Tint(settingManager->bSoundEffect), SettingManager::COLOR_OFF);
    EXPECT_EQ(Tint(settingManager->bSoundMusic), SettingManager::COLOR_ON);
    // Three taps go off, on, off. Ending at off shows that the button flips the value and does not
    // just clear it.
    Tap(settingManager->bSoundMusic);
    Tap(settingManager->bSoundMusic);
    Tap(settingManager->bSoundMusic);
    EXPECT_FALSE(data()->GetSoundMusic());
    EXPECT_EQ(Tint(settingManager->bSoundMusic), SettingManager::COLOR_OFF);

    // Turning vibration off gives no buzz; turning it on again gives one.
    const int before = haptics.Total();
    Tap(settingManager->bVibration);
    EXPECT_EQ(haptics.Total(), before);
    EXPECT_EQ(Tint(settingManager->bVibration), SettingManager::COLOR_OFF);
    Seconds(0.1f);
    Tap(settingManager->bVibration);
    // This is a total since the test began, so the effect and music taps above gave no light
    // impact either.
    EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 1);
    EXPECT_EQ(Tint(settingManager->bVibration), SettingManager::COLOR_ON);

    // A relaunch: the same store, a new scene.
    DestroyScene();
    // Closing the store and opening the same directory again makes the new scene read what was
    // written, not values left in memory. The scene is destroyed first, so nothing in it is left
    // using a closed store.
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir.string()));
    Build();
    settingManager->Show();
    Frame();
    EXPECT_FALSE(data()->GetSoundEffect());
    EXPECT_FALSE(data()->GetSoundMusic());
    EXPECT_TRUE(data()->GetVibration());
    EXPECT_EQ(Tint(settingManager->bSoundEffect), SettingManager::COLOR_OFF);
    EXPECT_EQ(Tint(settingManager->bSoundMusic), SettingManager::COLOR_OFF);
    EXPECT_EQ(Tint(settingManager->bVibration), SettingManager::COLOR_ON);
    DestroyScene();
    Prefs::Close();
}

TEST_F(SettingsTest, TheMusicSwitchPausesAndResumesThePlayingMusic) {
    Assets::SetRoot(TH_ASSETS_DIR); // the game's own clips
    withSound = true;
    Build();
    sound->PlayMusic("Island");
    // The music source is null until some music has played, so PlayMusic has to come before this
    // check and before the taps.
    ASSERT_NE(sound->musicSource(), nullptr);
    settingManager->Show();
    Frame();
    Tap(settingManager->bSoundMusic);
    EXPECT_TRUE(sound->musicSource()->isPaused());
    Tap(settingManager->bSoundMusic);
    EXPECT_TRUE(sound->musicSource()->isPlaying());
}

TEST_F(SettingsTest, TheLanguageButtonCyclesAndShowsTheFlag) {
    Build();
    // Fixes the starting language, so the cycle runs EN, FR and back to EN whatever the default
    // would be.
    data()->SetLanguage("EN");
    Text* label = AddText("PLAY");
    settingManager->Show();
    Frame();
    Image* flag = settingManager->bLang->GetComponent<Image>();
    EXPECT_EQ(flag->sprite().Get(), resources->GetSprite("EN"));
    Tap(settingManager->bLang);
    EXPECT_EQ(data()->GetLanguage(), "FR");
    EXPECT_EQ(flag->sprite().Get(), resources->GetSprite("FR"));
    // Guards the two flag checks above: if both sprites were null or the same one, they would pass
    // without the flag having changed.
    EXPECT_NE(resources->GetSprite("FR"), resources->GetSprite("EN"));
    EXPECT_EQ(label->text(), "Jouer");
    Tap(settingManager->bLang);
    EXPECT_EQ(data()->GetLanguage(), "EN");
    EXPECT_EQ(label->text(), "Play");
}

TEST_F(SettingsTest, CloseHidesAndPrivacyOpensTheConsentScreen) {
    config->AndroidInterstitial = "inter-unit"; // the mediation starts
    config->AdNetworkSdkKey = "mediation-key";
    Build();
    settingManager->Show();
    Frame();
    Frame();
    // The privacy tap goes through the ads manager and depends on this state, so the test stops
    // here if it is missing.
    ASSERT_TRUE(QLManager::instance->adsManager()->hasDataPrivacy()) << "the mediation reported a consent region";
    Tap(settingManager->bDataPrivacy);
    EXPECT_TRUE(gdpr->IsShown());
    Tap(settingManager->bClose);
    EXPECT_FALSE(settingManager->object().activeSelf());
}

// A plain TEST, as the line is built from its two arguments without a scene. An empty second
// argument drops the brackets and the space before them. The sdk number is written out here and
// has to change along with the real one.
TEST(SettingsVersion, TheVersionLine) {
    EXPECT_EQ(SettingManager::VersionLine("1.0", "1-b"), "v1.0  sdk1.26.1 (1-b)");
    EXPECT_EQ(SettingManager::VersionLine("1.0", ""), "v1.0  sdk1.26.1");
}

TEST_F(SettingsTest, TheVersionLineShowsAndADoubleTapOpensTheMediationDebugger) {
    Build();
    settingManager->Show();
    Frame();
    EXPECT_EQ(settingManager->tVersion->text(), SettingManager::VersionLine(SystemInfo::Facts().appVersion, ""));
    Seconds(0.1f); // a first tap early in the game is no double tap
    // Less than 0.3 s of play has passed, so a last-tap time that began at zero would wrongly make
    // this a double tap.
    Tap(settingManager->bVersion);
    EXPECT_EQ(network->debuggerOpened(), 0);
    Seconds(0.2f);
    Tap(settingManager->bVersion);
    EXPECT_EQ(network->debuggerOpened(), 1);
    Seconds(0.35f);
    // The second tap came 0.2 s after the first and opened the debugger. This one comes 0.35 s
    // after the second, too late to pair with it, so the count stays at 1.
    Tap(settingManager->bVersion);
    EXPECT_EQ(network->debuggerOpened(), 1) << "taps 0.3 s or more apart";
}

} // namespace
} // namespace th::test
