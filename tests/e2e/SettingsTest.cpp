// The settings and consent screens and the translations, through the real
// binary on the main scene: switches kept across a relaunch, a language
// switch, the player's consent.
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "Harness.h"

namespace th::e2e {
namespace {

namespace fs = std::filesystem;

const char* kSettings = "QLManager/SettingManager";
const char* kSwitches = "QLManager/SettingManager/Panel/Switches";
const char* kConsent = "QLManager/GdprManager/Consent/Panel";
// The privacy entry belongs to the ads manager: it opens the consent screen
// once the mediation has started and reported a consent region.
const std::vector<std::string> kMediation = {"--ads", "fill"};

// Each test sends a script through Run and reads the output back with Records: one JSON record per
// dump or prefs command, in script order, so tests pick records out by position. Launches within a
// test use the same data directory, which is how a second launch sees what the first one stored.
// Adding a dump to a script shifts the index of each record after it.
class Settings : public E2eTest {
protected:
    // Passing any env replaces the default language entry as a whole, so a caller that sets other
    // variables must also supply TH_SYSTEM_LANGUAGE if it needs a fixed language. Extra arguments
    // go after the standard ones.
    RunResult Run(const std::string& script, std::vector<std::pair<std::string, std::string>> env = {},
                  std::vector<std::string> extra = {}) {
        WriteFile(scriptPath(), script);
        RunSpec launch;
        launch.args = {
            "--headless", "--data-dir", dataDir(), "--scene", std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json",
            "--script",   scriptPath()};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        // The device's language: English unless a test names one.
        if (env.empty()) env = {{"TH_SYSTEM_LANGUAGE", "en_GB.UTF-8"}};
        launch.env = std::move(env);
        return RunBinary(launch);
    }
    // The exit code is checked without stopping the test, so the records come back even after a
    // failed run; callers therefore assert the record count before they index.
    static std::vector<Json> Records(const RunResult& r) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.Lines();
    }
    // The colour of a switch's picture in a dump of the switches.
    // "on" for white, "off" for (0.7, 0.7, 0.7, 1), else the colour.
    static std::string Tint(const Json& switches, const std::string& button) {
        for (const Json& c : switches["children"]) {
            if (c["name"] != button) continue;
            const Json color = FieldsOf(c, "Image")["color"];
            // A colour may be dumped as a hex string or as an array of floats, so both forms are
            // handled. Only the first channel needs a tolerance around 0.7; the other two must
            // equal it exactly, which keeps the tint grey.
            if (color == "#FFFFFFFF") return "on";
            if (color.is_array() && color.size() == 4 && std::abs(color[0].get<float>() - 0.7f) < 1e-4f &&
                color[0] == color[1] && color[1] == color[2] && color[3] == 1.0)
                return "off";
            // Returning the raw colour makes a failed comparison show what was really there.
            return color.dump();
        }
        ADD_FAILURE() << "no " << button;
        return "";
    }
    // Joins the three states in the order sound, music, vibration, with a space after each, the
    // last included: with only music on, the result is "off on off ".
    static std::string Tints(const Json& switches) {
        std::string s;
        for (const char* b : {"bSoundEffect", "bSoundMusic", "bVibration"})
            s += Tint(switches, b) + " ";
        return s;
    }
    // Every translated text of a dumped subtree: its key and what it shows,
    // when it is shown.
    static void Texts(const Json& o, std::vector<std::pair<std::string, std::string>>& out) {
        // An inactive object cuts off its whole subtree, since its children are not shown either.
        // A missing "active" field counts as inactive.
        if (!o.value("active", false)) return;
        std::string key, shown;
        bool translated = false;
        // The text and the key sit in separate components that may come in either order, so the
        // pair is added only after the loop has seen them all. An object with a Text but no
        // I18nElement adds nothing itself.
        for (const Json& c : o["components"]) {
            if (c["type"] == "Text") shown = c["fields"]["text"];
            if (c["type"] == "I18nElement") {
                translated = true;
                key = c["fields"]["_key"];
            }
        }
        if (translated) out.emplace_back(key, shown);
        for (const Json& c : o["children"])
            Texts(c, out);
    }
    // The shipped translations of a language, its base file merged in.
    static std::map<std::string, std::string> Language(const std::string& code) {
        std::map<std::string, std::string> out;
        // The language's own file is read first because emplace keeps an existing entry: a key in
        // both files keeps the I18n text, and the base only fills gaps.
        for (const char* folder : {"/assets/I18n/", "/assets/I18nBase/"}) {
            std::ifstream in(std::string(TH_SOURCE_DIR) + folder + code + ".json");
            const Json j = Json::parse(in);
            for (const auto& [k, v] : j.items())
                out.emplace(k, v.get<std::string>());
        }
        return out;
    }
};

TEST_F(Settings, OpenFromHomeAndTheSwitchesKeepTheirTintAcrossARelaunch) {
    // Both launches start with this, so record 0 of each is the settings screen.
    const std::string open = std::string("frames 2\nclick MenuHome/bSetting\nframes 2\ndump ") + kSettings + "\n";
    const auto first =
        Records(Run(open + "dump " + kSwitches + "\n" + "click " + kSwitches + "/bSoundEffect\n" + "click " +
                    kSwitches + "/bVibration\nframes 1\n" + "dump " + kSwitches + "\nprefs\nquit\n"));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_TRUE(first[0].value("active", false)) << "the settings screen is open";
    EXPECT_EQ(Tints(first[1]), "on on on ");
    EXPECT_EQ(Tints(first[2]), "off on off ");
    // The fallback of -1 makes a missing key fail, where a fallback of 0 would pass as "switched
    // off".
    EXPECT_EQ(first[3].value("SOUNDEFFECT1", -1), 0) << first[3].dump();
    EXPECT_EQ(first[3].value("VIBRATION1", -1), 0) << first[3].dump();

    // Only vibration is clicked this time. Sound staying off while vibration turns on shows that
    // each switch is stored and flipped on its own.
    const auto second =
        Records(Run(open + "dump " + kSwitches + "\nclick " + kSwitches + "/bVibration\nframes 1\ndump " + kSwitches +
                    "\nclick " + kSettings + "/Panel/bClose\nframes 1\ndump " + kSettings + "\nquit\n"));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(Tints(second[1]), "off on off ") << "kept from the first launch";
    EXPECT_EQ(Tints(second[2]), "off on on ");
    // The fallback is true here, so a record without the field fails instead of passing as closed.
    EXPECT_FALSE(second[3].value("active", true)) << "closed";
}

TEST_F(Settings, SwitchingLanguageRetranslatesEveryShownText) {
    // A French device: French from the first frame; the language button then
    // goes on in loading order (DE EN ES FR), wrapping to German.
    const std::string dumps = std::string("dump MenuHome\ndump ") + kSettings + "\n";
    // Gives seven records: a home and settings pair for each of three languages, then the prefs.
    // Step 1, after the first click, reads records 2 and 3.
    const auto l = Records(Run(std::string("frames 2\nclick MenuHome/bSetting\nframes 2\n") + dumps + "click " +
                                   kSwitches + "/bLang\nframes 1\n" + dumps + "click " + kSwitches +
                                   "/bLang\nframes 1\n" + dumps + "prefs\nquit\n",
                               {{"TH_SYSTEM_LANGUAGE", "fr_FR.UTF-8"}}));
    ASSERT_EQ(l.size(), 7u);
    const char* codes[] = {"FR", "DE", "EN"};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(codes[step]);
        const auto strings = Language(codes[step]);
        std::vector<std::pair<std::string, std::string>> shown;
        Texts(l[step * 2], shown);
        Texts(l[step * 2 + 1], shown);
        // Without a lower bound, the loop below would pass on an empty list.
        EXPECT_GE(shown.size(), 8u);
        std::set<std::string> keys;
        for (const auto& [key, text] : shown) {
            keys.insert(key);
            // Stops here on an unknown key, because at() on the next line would throw.
            ASSERT_TRUE(strings.count(key)) << key;
            EXPECT_EQ(text, strings.at(key)) << key;
        }
        EXPECT_TRUE(keys.count("Play") && keys.count("Settings") && keys.count("Sound")) << "home and settings both";
    }
    EXPECT_EQ(l[6].value("LANGUAGE1", ""), "EN");
}

TEST_F(Settings, TheConsentScreenStoresThePlayersChoices) {
    const std::string privacy = std::string("frames 2\nclick MenuHome/bSetting\nframes 2\nclick ") + kSettings +
                                "/Panel/bDataPrivacy\nframes 1\n";
    // Ads is clicked once and analytics twice. Both are expected to be stored as 1, so ads must
    // start off, while analytics must start on and return there after its second click.
    const auto first =
        Records(Run(privacy + "dump QLManager/GdprManager/Consent\nclick " + kConsent + "/Step1/bS1No\nframes 1\n" +
                        "dump " + kConsent + "/Step2/Grid\nclick " + kConsent + "/Step2/bS2Next\nframes 1\nclick " +
                        kConsent + "/Step3/Ads/togAds\nclick " + kConsent + "/Step3/Analytics/togAnalytics\nclick " +
                        kConsent + "/Step3/Analytics/togAnalytics\nframes 1\nclick " + kConsent +
                        "/Step3/bS3Accept\nframes 1\ndump QLManager/GdprManager/Consent\nprefs\nquit\n",
                    {}, kMediation));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_TRUE(first[0].value("active", false)) << "opened from the settings screen";
    // The partner template and the fifteen partners shown.
    EXPECT_EQ(first[1]["children"].size(), 16u);
    EXPECT_FALSE(first[2].value("active", true)) << "closed once the player decided";
    EXPECT_EQ(first[3].value("GDPR_ANALYTICS1", -1), 1) << first[3].dump();
    EXPECT_EQ(first[3].value("GDPR_ADS1", -1), 1) << "the ads toggle was switched on";

    // Next launch: the toggles show the stored answer; refuse both this time.
    const auto second = Records(
        Run(privacy + "click " + kConsent + "/Step1/bS1No\nclick " + kConsent + "/Step2/bS2Next\nframes 1\ndump " +
                kConsent + "/Step3\nclick " + kConsent + "/Step3/Analytics/togAnalytics\nclick " + kConsent +
                "/Step3/Ads/togAds\nframes 1\nclick " + kConsent + "/Step3/bS3Accept\nframes 1\nprefs\nquit\n",
            {}, kMediation));
    ASSERT_EQ(second.size(), 2u);
    for (const char* row : {"Analytics", "Ads"}) {
        for (const Json& c : second[0]["children"]) {
            if (c["name"] != row) continue;
            // The row is found by name but its toggle by position, as the third child, so
            // reordering a row's children in the scene breaks this lookup.
            EXPECT_EQ(FieldsOf(c["children"][2], "Toggle")["isOn"], true) << row;
        }
    }
    EXPECT_EQ(second[1].value("GDPR_ANALYTICS1", -1), 0) << second[1].dump();
    EXPECT_EQ(second[1].value("GDPR_ADS1", -1), 0) << second[1].dump();
}

} // namespace
} // namespace th::e2e
