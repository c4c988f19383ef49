// A player's first launch on a fresh install: the home screen over the
// island in the phone's language, nothing of a play stored yet, the privacy
// choices offered where the player's region asks for consent (and the
// privacy page otherwise), and the first save point writing an empty world.
#include <chrono>

#include "Journey.h"

namespace th::e2e {
namespace {

constexpr const char* kSettings = "QLManager/SettingManager";
constexpr const char* kSwitches = "QLManager/SettingManager/Panel/Switches";
constexpr const char* kConsent = "QLManager/GdprManager/Consent";

class JourneyFirstLaunch : public Journey {
protected:
    static long long Now() {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

// Opens the settings from the home screen and taps its privacy button.
std::string OpenPrivacy() {
    return std::string("click MenuHome/bSetting\nframes 2\n") + "click " + kSettings +
           "/Panel/bDataPrivacy\nframes 2\n";
}

TEST_F(JourneyFirstLaunch, HomeScreenInThePhonesLanguageNothingStoredOfAPlayAndConsentAsked) {
    const long long before = Now();
    const RunResult r =
        Play(Launch{std::string("frames 10\n"
                                "dump Game\n"      // 0
                                "dump MenuHome\n"  // 1
                                "dump MenuGame\n"  // 2
                                "dump MenuWin\n"   // 3
                                "dump MenuLose\n"  // 4
                                "dump Character\n" // 5
                                "dump Builder\n"   // 6
                                "dump ") +
                        kConsent +
                        "\n"        // 7
                        "prefs\n" + // 8
                        OpenPrivacy() +
                        "dump " + kConsent + "\n" +                                                              // 9
                        "dump " + kSwitches + "\n" +                                                             // 10
                        "click " + kConsent + "/Panel/Step1/bS1Accept\nframes 1\n" + "dump " + kConsent + "\n" + // 11
                        "click " + kSettings + "/Panel/bClose\nframes 1\n" +
                        "click MenuHome/bPlay\nframes 30\n"
                        "dump Game\n"     // 12
                        "dump MenuGame\n" // 13
                        "pause\n"
                        "prefs\n" // 14
                        "resume\nquit\n",
                    {"--ads", "fill"},
                    {{"TH_SYSTEM_LANGUAGE", "de_DE.UTF-8"}},
                    {}});
    const long long after = Now();
    const std::vector<Json> l = Records(r);
    ASSERT_EQ(l.size(), 15u) << r.err;

    // The home screen alone, in German, over the island; the character at
    // the start of the island; no building yet.
    EXPECT_EQ(Fields(l[0], "Game")["_state"], "Home");
    EXPECT_TRUE(l[1]["active"].get<bool>());
    for (int i : {2, 3, 4})
        EXPECT_FALSE(l[static_cast<std::size_t>(i)]["active"].get<bool>()) << l[static_cast<std::size_t>(i)]["path"];
    const auto home = ShownTexts(l[1]);
    ASSERT_TRUE(home.count("Play") && home.count("Settings")) << l[1].dump().substr(0, 2000);
    for (const auto& [key, text] : home)
        EXPECT_EQ(text, Translated("DE", key)) << key;
    EXPECT_NE(home.at("Play"), "Play") << "translated, not the key";
    const glm::vec3 start = Position(l[5]);
    EXPECT_NEAR(start.x, 0, 0.01);
    EXPECT_NEAR(start.z, 0, 0.01);
    EXPECT_GE(start.y, 1.95f) << "set down at 2.1 over the plateau, at 2";
    EXPECT_LE(start.y, 2.11f);
    EXPECT_TRUE(l[6].value("children", Json::array()).empty()) << l[6].dump().substr(0, 500);
    EXPECT_FALSE(l[7]["active"].get<bool>()) << "the consent screen waits for the player to ask";

    // What a first launch stores before any play: the language found on the
    // device, the launch, its time and the A/B sample; nothing else.
    const Json& first = l[8];
    EXPECT_EQ(first.value("LANGUAGE1", ""), "DE");
    EXPECT_EQ(first.value("QL_PLAYER_LAUNCH_COUNT", 0), 1);
    const long long stamp = first.value("TIMESTAMP1", 0LL);
    EXPECT_GE(stamp, before - 1);
    EXPECT_LE(stamp, after + 1);
    EXPECT_TRUE(first.contains("QL_PLAYER_SAMPLE"));
    EXPECT_EQ(first.size(), 4u) << first.dump();

    // Privacy from the settings: the stand-in mediation places the player
    // in France, so the consent screen opens on its first step; the switches
    // show their defaults; accepting closes it and stores both consents.
    EXPECT_TRUE(l[9]["active"].get<bool>());
    const Json* step1 = Find(l[9], std::string(kConsent) + "/Panel/Step1");
    ASSERT_NE(step1, nullptr);
    EXPECT_TRUE((*step1)["active"].get<bool>());
    for (const char* b : {"bSoundEffect", "bSoundMusic", "bVibration"}) {
        const Json* button = Find(l[10], std::string(kSwitches) + "/" + b);
        ASSERT_NE(button, nullptr) << b;
        EXPECT_EQ(Fields(*button, "Image")["color"], "#FFFFFFFF") << b << " is on";
    }
    EXPECT_FALSE(l[11]["active"].get<bool>());

    // The first play, and its first save point: an empty world, the
    // character where it stood, the consents, the play counted; the level
    // still the default, so not written.
    EXPECT_EQ(Fields(l[12], "Game")["_state"], "Playing");
    EXPECT_TRUE(l[13]["active"].get<bool>());
    const Json& saved = l[14];
    EXPECT_EQ(saved.value("CONSTRUCTIONS1", ""), "[]");
    EXPECT_EQ(saved.value("CONSTRUCTION_SITES1", ""), "[]");
    EXPECT_EQ(saved.value("RESOURCES1", ""), "[]");
    ASSERT_TRUE(saved.contains("POSCHARACTER1"));
    const Json pos = Json::parse(saved["POSCHARACTER1"].get<std::string>());
    EXPECT_NEAR(pos["x"].get<float>(), start.x, 0.01);
    EXPECT_NEAR(pos["z"].get<float>(), start.z, 0.01);
    EXPECT_EQ(saved.value("GDPR_ADS1", -1), 1);
    EXPECT_EQ(saved.value("GDPR_ANALYTICS1", -1), 1);
    EXPECT_EQ(saved.value("QL_PLAYER_GAME_COUNT", 0), 1);
    EXPECT_FALSE(saved.contains("LEVEL1"));
    EXPECT_EQ(saved["TIMESTAMP1"], first["TIMESTAMP1"]);
    EXPECT_EQ(saved["QL_PLAYER_SAMPLE"], first["QL_PLAYER_SAMPLE"]);
}

TEST_F(JourneyFirstLaunch, WithoutAConsentRegionPrivacyOpensThePrivacyPage) {
    // No mediation, so no region reported: the privacy button opens the
    // publisher's privacy page in the browser instead of asking.
    const RunResult r = Play("frames 10\n" + OpenPrivacy() + "dump " + kConsent + "\nprefs\nquit\n", {"--ads", "none"});
    const std::vector<Json> l = Records(r);
    ASSERT_EQ(l.size(), 2u) << r.err;
    EXPECT_FALSE(l[0]["active"].get<bool>());
    EXPECT_NE(r.err.find("Browser: opening https://"), std::string::npos) << r.err;
    EXPECT_FALSE(l[1].contains("GDPR_ADS1")) << "nothing was chosen";
}

} // namespace
} // namespace th::e2e
