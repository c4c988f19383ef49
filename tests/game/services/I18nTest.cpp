/*
 * Checks how the game picks its language, loads the translations and keeps the texts on screen in
 * step with them. Most tests write small JSON files into a temporary asset folder and then build
 * the services, which load the files as they are created, so files must be written first. The
 * language is stored in the preferences and outlives the scene, which lets a test play several
 * launches. The last test reads the translations that ship with the game instead.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "engine/core/Log.h"
#include "tests/game/services/I18nFixture.h"

namespace th::test {
namespace {

// The region and the encoding after the language are ignored, so "es_MX" gives ES. Several
// languages share a code: Ukrainian and Belarusian give RU, Catalan and Basque ES, Serbian and
// Croatian SH. Hebrew and Indonesian use the older codes IW and IN. A language outside the table,
// an empty name, "C" and "POSIX" give EN.
TEST(I18nSystemLanguage, FirstLaunchCodeFollowsTheDeviceTable) {
    // The device's locale name, as the platform reports it, and the code the
    // first launch stores.
    const struct {
        const char* locale;
        const char* code;
    } cases[] = {
        {"uk_UA.UTF-8", "RU"}, {"be_BY", "RU"}, {"ru", "RU"},
        {"ca_ES.UTF-8", "ES"}, {"eu", "ES"},    {"es_MX", "ES"},
        {"zh_TW.UTF-8", "ZH"}, {"zh_CN", "ZH"}, {"fr_CA", "FR"},
        {"de_AT", "DE"},       {"he_IL", "IW"}, {"id_ID", "IN"},
        {"nb_NO", "NO"},       {"sr_RS", "SH"}, {"hr_HR", "SH"},
        {"pt_BR", "PT"},       {"sv_SE", "SV"}, {"en_GB.UTF-8", "EN"},
        {"C", "EN"},           {"POSIX", "EN"}, {"", "EN"},
        {"sw_KE", "EN"},       {"ga_IE", "EN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(I18nManager::CodeOf(SystemLocale::FromLocaleName(c.locale)), c.code) << c.locale;
    }
}

TEST(I18nSystemLanguage, TheEnvironmentNamesTheDeviceLanguage) {
    // An override takes precedence over the environment, so it has to be removed before the
    // variable can be seen to work.
    SystemLocale::SetLanguageOverride(std::nullopt);
    const char* old = std::getenv("TH_SYSTEM_LANGUAGE");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = old ? old : "";
    ::setenv("TH_SYSTEM_LANGUAGE", "uk_UA.UTF-8", 1);
    EXPECT_EQ(SystemLocale::Language(), SystemLanguage::Ukrainian);
    SystemLocale::SetLanguageOverride(SystemLanguage::German);
    EXPECT_EQ(SystemLocale::Language(), SystemLanguage::German);
    SystemLocale::SetLanguageOverride(std::nullopt);
    // A variable that was not set is removed again and not left empty, so later tests find the
    // environment as it was.
    if (old)
        ::setenv("TH_SYSTEM_LANGUAGE", saved.c_str(), 1);
    else
        ::unsetenv("TH_SYSTEM_LANGUAGE");
}

TEST_F(LocaleTest, FirstLaunchStoresTheDeviceLanguageAndLaterLaunchesKeepTheStoredOne) {
    WriteEnFr();
    SystemLocale::SetLanguageOverride(SystemLanguage::Ukrainian);
    BuildServices();
    EXPECT_EQ(data()->GetLanguage(), "RU");
    // RU has no file: the manager reports EN, the lookups fall back to the keys.
    EXPECT_EQ(i18n->GetLanguage(), "EN");
    // The fallback is the key itself, not the English text: EN has "Play" for this key, but the
    // lookup runs under the stored RU.
    EXPECT_EQ(i18n->GetString("PLAY"), "PLAY");

    // Destroying the scene leaves the preferences alone, so building the services again acts as a
    // second launch on the same device.
    DestroyScene();
    SystemLocale::SetLanguageOverride(SystemLanguage::French);
    BuildServices();
    EXPECT_EQ(data()->GetLanguage(), "RU") << "a stored language is never replaced by the device's";

    DestroyScene();
    Prefs::DeleteAll(); // a fresh install on a French device
    BuildServices();
    EXPECT_EQ(i18n->GetLanguage(), "FR");
    EXPECT_EQ(i18n->GetString("PLAY"), "Jouer");
}

TEST_F(LocaleTest, BaseFilesFillTheKeysTheGameFileLacks) {
    // CLOSE stands in both files and the game's own wording wins. PRIVACY is only in the base file
    // and is added to the language.
    WriteFile("I18n/FR.json", R"({"PLAY": "Jouer", "CLOSE": "Fermer le jeu"})");
    WriteFile("I18nBase/FR.json", R"({"CLOSE": "Fermer", "PRIVACY": "Confidentialité"})");
    // A base file with no game file of its language loads nothing.
    WriteFile("I18nBase/DE.json", R"({"CLOSE": "Schließen"})");
    BuildServices();
    EXPECT_EQ(resources->GetString("PRIVACY", "FR"), "Confidentialité");
    EXPECT_EQ(resources->GetString("CLOSE", "FR"), "Fermer le jeu");
    EXPECT_EQ(resources->GetString("PLAY", "FR"), "Jouer");
    // An unknown language gives a null table, while a single lookup in it returns the key. Callers
    // of GetStrings therefore have to check the result.
    EXPECT_EQ(resources->GetStrings("DE"), nullptr);
    EXPECT_EQ(resources->GetString("CLOSE", "DE"), "CLOSE");
    EXPECT_EQ(resources->languages(), std::vector<std::string>{"FR"});
}

TEST_F(LocaleTest, ABrokenFileIsReportedAndTheOthersLoad) {
    WriteEnFr();
    // The German file does not parse, so the whole language is left out. The Spanish one parses
    // but has a number where a text belongs: that entry is reported by its key and the rest of the
    // language is kept.
    WriteFile("I18n/DE.json", R"({"PLAY": "Spielen",)");
    WriteFile("I18n/ES.json", R"({"PLAY": "Jugar", "COUNT": 3})");
    // Loading happens inside BuildServices, so the log has to be captured before it.
    LogCapture log;
    BuildServices();
    EXPECT_TRUE(log.Contains("I18n/DE", LogLevel::Error));
    EXPECT_TRUE(log.Contains("I18n/ES: COUNT: expected a text", LogLevel::Error));
    // The languages come in alphabetical order, although the files were written in another one.
    EXPECT_EQ(resources->languages(), (std::vector<std::string>{"EN", "ES", "FR"}));
    EXPECT_EQ(resources->GetString("PLAY", "ES"), "Jugar");
}

TEST_F(LocaleTest, NextLanguagesCyclesInLoadingOrderAndRetranslatesBeforeTheEvent) {
    WriteEnFr();
    WriteFile("I18n/DE.json", R"({"PLAY": "Spielen"})");
    BuildServices();
    // The language is stored directly, before the texts exist, so they take French as they are
    // created.
    data()->SetLanguage("FR");
    Text* play = AddText("PLAY");
    Text* quit = AddText("QUIT");
    EXPECT_EQ(play->text(), "Jouer");

    std::vector<std::string> seenAtEvent;
    // The listener notes what the texts show at the moment of the event. If the event came before
    // the translation, the first entry would read "Jouer/Quitter" instead of "Spielen/QUIT". It
    // refers to local variables, so it must not be called after this test ends.
    i18n->onChange.AddListener([&] { seenAtEvent.push_back(play->text() + "/" + quit->text()); });
    const auto codes = i18n->GetLanguages();
    ASSERT_EQ(codes, (std::vector<std::string>{"DE", "EN", "FR"}));

    i18n->NextLanguages(); // FR is last: wraps to DE
    EXPECT_EQ(data()->GetLanguage(), "DE");
    EXPECT_EQ(play->text(), "Spielen");
    EXPECT_EQ(quit->text(), "QUIT") << "a key DE lacks shows the key";
    i18n->NextLanguages();
    EXPECT_EQ(data()->GetLanguage(), "EN");
    EXPECT_EQ(seenAtEvent, (std::vector<std::string>{"Spielen/QUIT", "Play/Quit"}));

    // A stored language that is not loaded counts as before the first.
    data()->SetLanguage("JA");
    // JA has no place in the list, so the step forward lands on the first language, DE.
    i18n->NextLanguages();
    EXPECT_EQ(data()->GetLanguage(), "DE");
}

TEST_F(LocaleTest, AMissingKeyShowsTheKeyWithOneLogLine) {
    WriteEnFr();
    BuildServices();
    LogCapture log;
    Text* t = AddText("NO_SUCH_KEY");
    EXPECT_EQ(t->text(), "NO_SUCH_KEY");
    // The missing key is now looked up again, first by the element alone and then through the
    // manager. With the lookup at creation that makes three, but only the first may log.
    t->GetComponent<I18nElement>()->UpdateText();
    i18n->SetLanguage("EN");
    std::size_t lines = 0;
    for (const auto& e : log.Entries())
        lines += e.text.find("NO_SUCH_KEY") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(log.Contains("[I18n] no text for \"NO_SUCH_KEY\" in EN", LogLevel::Warning));
}

TEST_F(LocaleTest, TextsTranslateOnEnableAndLeaveTheManagerWhenDestroyed) {
    WriteEnFr();
    BuildServices();
    data()->SetLanguage("EN");
    SceneObject* screen = scene().CreateObject("Screen");
    // The screen is switched off before the text is added, so the element in it does not wake and
    // the widget shows the key it was given.
    screen->SetActive(false);
    Text* hidden = AddText("PLAY", screen);
    EXPECT_EQ(hidden->text(), "PLAY") << "not created while its screen is hidden";

    i18n->SetLanguage("FR");
    screen->SetActive(true);
    EXPECT_EQ(hidden->text(), "Jouer");
    screen->SetActive(false);
    // This second switch differs from the first: the element has already been created and is now
    // disabled, so it must translate again on being enabled and not just once at creation.
    i18n->SetLanguage("EN");
    screen->SetActive(true);
    EXPECT_EQ(hidden->text(), "Play") << "a text switched while hidden catches up when shown";

    // Only the difference is checked, so other elements that may be registered do not matter. The
    // object is destroyed at once, so the count can be read on the next line.
    const std::size_t registered = i18n->elementCount();
    scene().DestroyImmediate(&hidden->object());
    EXPECT_EQ(i18n->elementCount(), registered - 1);
    // An element still registered after its destruction would be called here through a dead
    // pointer.
    i18n->NextLanguages(); // nothing left behind to call
}

TEST_F(LocaleTest, TheGameNameTokenReadsAsTheGamesName) {
    // The token appears twice in the text, so replacing only the first one would fail.
    WriteFile("I18n/EN.json", R"({"HELLO": "[GAME] says hi to [GAME] fans"})");
    BuildServices();
    EXPECT_EQ(AddText("HELLO")->text(), "Timberholm says hi to Timberholm fans");
}

TEST_F(LocaleTest, TheFlagIsTheCurrentLanguagesPicture) {
    WriteEnFr();
    WriteFile("Sprites/I18n/FR.json", R"({"type": "Sprite", "rect": [0, 0, 4, 2]})");
    BuildServices();
    data()->SetLanguage("FR");
    // The result is checked for null first, because two missing sprites would also compare equal.
    ASSERT_NE(i18n->GetCurrentStrite(), nullptr);
    EXPECT_EQ(i18n->GetCurrentStrite(), resources->GetSprite("FR"));
    data()->SetLanguage("EN");
    EXPECT_EQ(i18n->GetCurrentStrite(), nullptr) << "EN has no flag in this folder";
}

// The shipped translations: every language has every key of English.
TEST(I18nContent, EveryLanguageTranslatesEveryEnglishKey) {
    // This test has no fixture to point the assets anywhere, so it sets the folder of shipped
    // files itself.
    Assets::SetRoot(TH_ASSETS_DIR);
    const auto files = Assets::LoadAllText("I18n");
    // These four languages must be present, with a game file, a base file and a flag. The
    // comparison further down also covers whatever other languages are found.
    for (const char* code : {"EN", "FR", "DE", "ES"}) {
        EXPECT_TRUE(files.count(code)) << code;
        EXPECT_TRUE(Assets::LoadText(std::string("I18nBase/") + code)) << code;
        // The flag: a sprite asset and its picture (loading the picture needs a GL context).
        EXPECT_TRUE(Assets::LoadText(std::string("Sprites/I18n/") + code)) << code;
        // The picture is only looked for on disk, not loaded, so the test runs without graphics.
        EXPECT_TRUE(std::filesystem::exists(std::string(TH_ASSETS_DIR) + "/Sprites/I18n/" + code + "_flag.png"))
            << code;
    }
    // Gathers the keys of a language from both folders, since a text may stand in either one. A
    // language without one of the files is not an error here, but its missing keys show up in the
    // comparison. An empty translation fails even though its key is present.
    auto keys = [](const std::string& code) {
        std::set<std::string> out;
        for (const char* folder : {"I18n/", "I18nBase/"}) {
            const auto text = Assets::LoadText(folder + code);
            if (!text) continue;
            const Json j = Json::parse(*text);
            for (const auto& [k, v] : j.items()) {
                EXPECT_FALSE(v.get<std::string>().empty()) << code << " " << k;
                out.insert(k);
            }
        }
        return out;
    };
    const std::set<std::string> english = keys("EN");
    for (const auto& [code, text] : files) {
        (void)text;
        // The sets must be equal, so a key that English lacks fails just as a missing one does.
        EXPECT_EQ(keys(code), english) << code;
    }
}

} // namespace
} // namespace th::test
