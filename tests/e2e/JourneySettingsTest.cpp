// The player's settings over several launches: the sound switches turned off
// keep the next launch silent until turned on again; a language chosen on
// the settings screen is the game's language from then on, whatever the
// phone's; the privacy choices reach the ad mediation and stay chosen.
#include "Journey.h"

namespace th::e2e {
namespace {

const std::string kSettings = "QLManager/SettingManager";
const std::string kSwitches = kSettings + "/Panel/Switches";
const std::string kConsent = "QLManager/GdprManager/Consent/Panel";
const std::string kDebugger = "QLManager/AdsManager/StandInAds/Debugger";
const std::string kOpenSettings = "click MenuHome/bSetting\nframes 2\n";

class JourneySettings : public Journey {
protected:
    static bool Has(const Json& soundManager, const std::string& child) { return !Named(soundManager, child).empty(); }
    static std::string Tints(const Json& switches) {
        std::string s;
        for (const char* b : {"bSoundEffect", "bSoundMusic", "bVibration"}) {
            const Json* button = Find(switches, kSwitches + "/" + b);
            const Json color = button ? Fields(*button, "Image")["color"] : Json();
            s += color == "#FFFFFFFF" ? "on " : color.is_array() ? "off " : "? ";
        }
        return s;
    }
};

TEST_F(JourneySettings, SoundSwitchedOffStaysOffAtTheNextLaunchUntilSwitchedOn) {
    // With everything on, the music plays from the start and a tap on a
    // button sounds; then all three switches go off.
    const std::vector<Json> first =
        Records(Play("frames 10\n" + kOpenSettings + "dump QLManager/SoundManager\n" + "click " + kSwitches +
                     "/bSoundEffect\nclick " + kSwitches + "/bSoundMusic\nclick " + kSwitches +
                     "/bVibration\nframes 1\nprefs\n"
                     "quit\n"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(Has(first[0], "AudioSourceMusics"));
    EXPECT_TRUE(Has(first[0], "AudioSourceEffects-Button"));
    EXPECT_EQ(first[1].value("SOUNDEFFECT1", -1), 0);
    EXPECT_EQ(first[1].value("SOUNDMUSIC1", -1), 0);
    EXPECT_EQ(first[1].value("VIBRATION1", -1), 0);

    // The next launch: no music, taps are silent, the switches show off;
    // turned on again, the music starts and taps sound.
    const std::vector<Json> second =
        Records(Play("frames 10\ndump QLManager/SoundManager\n" + kOpenSettings + "dump QLManager/SoundManager\n" +
                     "dump " + kSwitches + "\nclick " + kSwitches + "/bSoundMusic\nframes 1\n" +
                     "dump QLManager/SoundManager\nclick " + kSwitches + "/bSoundEffect\nclick " + kSettings +
                     "/Panel/bClose\nframes 1\ndump QLManager/SoundManager\nprefs\nquit\n"));
    ASSERT_EQ(second.size(), 6u);
    EXPECT_FALSE(Has(second[0], "AudioSourceMusics")) << "no music at the start";
    EXPECT_FALSE(Has(second[1], "AudioSourceEffects-Button")) << "the tap on settings was silent";
    EXPECT_EQ(Tints(second[2]), "off off off ");
    const std::vector<Json> music = Named(second[3], "AudioSourceMusics");
    ASSERT_EQ(music.size(), 1u) << "music switched on starts playing";
    EXPECT_EQ(Fields(music[0], "AudioSource")["clip"], "Sounds/Musics/Island");
    EXPECT_TRUE(Has(second[4], "AudioSourceEffects-Button")) << "taps sound again";
    EXPECT_EQ(second[5].value("SOUNDEFFECT1", -1), 1);
    EXPECT_EQ(second[5].value("SOUNDMUSIC1", -1), 1);
    EXPECT_EQ(second[5].value("VIBRATION1", -1), 0) << "left off";
}

TEST_F(JourneySettings, AChosenLanguageIsKeptWhateverThePhonesLanguage) {
    auto expectIn = [](const std::string& language, const Json& screen) {
        const auto shown = ShownTexts(screen);
        EXPECT_FALSE(shown.empty()) << screen["path"];
        for (const auto& [key, text] : shown)
            EXPECT_EQ(text, Translated(language, key)) << language << ": " << key << " on " << screen["path"];
    };
    // A French phone; German chosen on the settings screen.
    const std::vector<Json> first =
        Records(Play(Launch{"frames 10\ndump MenuHome\n" + kOpenSettings + "click " + kSwitches + "/bLang\nframes 1\n" +
                                "dump MenuHome\ndump " + kSettings + "\nquit\n",
                            {},
                            {{"TH_SYSTEM_LANGUAGE", "fr_FR.UTF-8"}},
                            {}}));
    ASSERT_EQ(first.size(), 3u);
    expectIn("FR", first[0]);
    expectIn("DE", first[1]);
    expectIn("DE", first[2]);

    // The phone now in English: the game stays German, flag and all, until
    // the player switches on.
    const std::vector<Json> second =
        Records(Play("frames 10\ndump MenuHome\nprefs\n" + kOpenSettings + "dump " + kSettings + "\nclick " +
                     kSwitches + "/bLang\nframes 1\ndump MenuHome\nclick " + kSettings +
                     "/Panel/bClose\nclick MenuHome/bPlay\nframes 30\n" + "dump MenuGame\nquit\n"));
    ASSERT_EQ(second.size(), 5u);
    expectIn("DE", second[0]);
    EXPECT_EQ(second[1].value("LANGUAGE1", ""), "DE");
    expectIn("DE", second[2]);
    const Json* flag = Find(second[2], kSwitches + "/bLang");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(Fields(*flag, "Image")["sprite"], "Sprites/I18n/DE");
    expectIn("EN", second[3]);
    EXPECT_NE(ShownTexts(second[3]).at("Play"), ShownTexts(second[0]).at("Play"));
    const auto hud = ShownTexts(second[4]);
    for (const auto& [key, text] : hud)
        EXPECT_EQ(text, Translated("EN", key)) << "the HUD: " << key;
}

TEST_F(JourneySettings, PrivacyChoicesReachTheMediationAndAreKept) {
    const std::vector<std::string> fill = {"--ads", "fill"};
    // Where the version line sits: a double tap on it opens the mediation's
    // debugging screen, which tells whether it was given consent.
    const std::vector<Json> look = Records(Play("frames 10\n" + kOpenSettings + "dump " + kSettings +
                                                "/Panel/bVersion\n"
                                                "quit\n"));
    ASSERT_EQ(look.size(), 1u);
    const glm::vec3 version = Position(look[0]);
    const std::string tap =
        "tap " + std::to_string(std::lround(version.x)) + " " + std::to_string(std::lround(version.y)) + "\n";
    const std::string debugger =
        tap + tap + "frames 2\ndump " + kDebugger + "/Panel/Report\nclick " + kDebugger + "/Panel/bClose\nframes 1\n";
    const std::string privacy = "click " + kSettings + "/Panel/bDataPrivacy\nframes 1\n";
    auto consent = [](const Json& report) { return Fields(report, "Text")["text"].get<std::string>(); };
    std::filesystem::remove_all(dataDir());

    // Fresh: not given until the player answers; then accepted at once.
    const std::vector<Json> first =
        Records(Play("frames 10\n" + kOpenSettings + debugger + privacy + "click " + kConsent +
                         "/Step1/bS1Accept\nframes 1\n" + debugger + "prefs\nquit\n",
                     fill));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(consent(first[0]).find("Consent: not given"), std::string::npos) << consent(first[0]);
    EXPECT_NE(consent(first[1]).find("Consent: given"), std::string::npos) << consent(first[1]);
    EXPECT_EQ(first[2].value("GDPR_ADS1", -1), 1);
    EXPECT_EQ(first[2].value("GDPR_ANALYTICS1", -1), 1);

    // Next launch: given from the start; then both refused on the third step.
    const std::vector<Json> second =
        Records(Play("frames 10\n" + kOpenSettings + debugger + privacy + "click " + kConsent +
                         "/Step1/bS1No\nframes 1\nclick " + kConsent + "/Step2/bS2Next\nframes 1\nclick " + kConsent +
                         "/Step3/Ads/togAds\nclick " + kConsent + "/Step3/Analytics/togAnalytics\nframes 1\nclick " +
                         kConsent + "/Step3/bS3Accept\nframes 1\n" + debugger + "prefs\nquit\n",
                     fill));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_NE(consent(second[0]).find("Consent: given"), std::string::npos) << consent(second[0]);
    EXPECT_NE(consent(second[1]).find("Consent: not given"), std::string::npos) << consent(second[1]);
    EXPECT_EQ(second[2].value("GDPR_ADS1", -1), 0);
    EXPECT_EQ(second[2].value("GDPR_ANALYTICS1", -1), 0);

    // And the launch after: still refused, and the screen shows it so.
    const std::vector<Json> third = Records(Play("frames 10\n" + kOpenSettings + debugger + privacy + "click " +
                                                     kConsent + "/Step1/bS1No\nframes 1\nclick " + kConsent +
                                                     "/Step2/bS2Next\nframes 1\ndump " + kConsent + "/Step3\nquit\n",
                                                 fill));
    ASSERT_EQ(third.size(), 2u);
    EXPECT_NE(consent(third[0]).find("Consent: not given"), std::string::npos) << consent(third[0]);
    for (const char* row : {"Ads/togAds", "Analytics/togAnalytics"}) {
        const Json* toggle = Find(third[1], kConsent + "/Step3/" + row);
        ASSERT_NE(toggle, nullptr) << row;
        EXPECT_EQ(Fields(*toggle, "Toggle")["isOn"], false) << row;
    }
}

} // namespace
} // namespace th::e2e
