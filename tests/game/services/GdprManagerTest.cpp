/*
 * Builds the consent screen in a scene, taps its buttons and toggles, and checks the stored
 * answers, the step on view and the continuation given to Show. A tap moves between the three
 * steps or ends the screen, and ending it stores both answers, hides the canvas and runs the
 * continuation. Build wires the widgets while waking is deferred, because the manager makes its
 * partner buttons and fills in the game's name when it wakes. Other tests cover the partner list,
 * its links and the texts.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Log.h"
#include "engine/device/Browser.h"
#include "tests/game/services/I18nFixture.h"

namespace th::test {
namespace {

// The consent screen as the main scene has it: a canvas with three steps,
// their buttons, the two toggles, a plain text and a translated one naming
// the game, and a partner template beside the grid.
class GdprTest : public LocaleTest {
protected:
    void Build() {
        // The translation file has to be on disk before BuildServices creates the managers that
        // load it.
        WriteFile("I18n/EN.json", R"({"INTRO": "[GAME] uses data"})");
        // BuildServices opens and closes a deferral of its own inside this one. Deferrals nest, so
        // nothing wakes until the outermost one ends, and by then the fields below are set.
        scene().BeginDeferAwake();
        QLManager* m = BuildServices();
        SceneObject* o = scene().CreateObject("GdprManager", &m->object());
        gdpr = o->AddComponent<GdprManager>();
        // The partner list must be in place before the manager wakes, since the buttons are made
        // from it then. A test that needs other partners replaces the list inside a further
        // deferral around Build.
        gdpr->privacies = GdprManager::DefaultPrivacies();
        SceneObject* canvas = scene().CreateObject("Consent", o);
        gdpr->canvas = canvas;
        gdpr->step1 = scene().CreateObject("Step1", canvas);
        gdpr->step2 = scene().CreateObject("Step2", canvas);
        gdpr->step3 = scene().CreateObject("Step3", canvas);
        gdpr->bS1Accept = MakeButton(*gdpr->step1, "bS1Accept");
        gdpr->bS1No = MakeButton(*gdpr->step1, "bS1No");
        gdpr->bS2Accept = MakeButton(*gdpr->step2, "bS2Accept");
        gdpr->bS2Next = MakeButton(*gdpr->step2, "bS2Next");
        gdpr->bS3Accept = MakeButton(*gdpr->step3, "bS3Accept");
        gdpr->bS3Back = MakeButton(*gdpr->step3, "bS3Back");
        gdpr->togAnalytics = scene().CreateObject("togAnalytics", gdpr->step3.Get())->AddComponent<Toggle>();
        gdpr->togAds = scene().CreateObject("togAds", gdpr->step3.Get())->AddComponent<Toggle>();
        plain = scene().CreateObject("Plain", gdpr->step1.Get())->AddComponent<Text>();
        plain->SetText("Welcome to [GAME]!");
        translated = AddText("INTRO", gdpr->step1.Get());
        // Both kinds of text are handed to the manager: one whose words stand in the widget and
        // one whose words come from the translation of its key.
        gdpr->texts = {plain, translated};
        SceneObject* grid = scene().CreateObject("Grid", gdpr->step2.Get());
        grid->AddComponent<RectTransform>();
        gdpr->gridPrivacies = grid;
        SceneObject* pf = scene().CreateObject("pfBPrivacy", grid);
        // The template is switched off before waking. Copies made from it have to be switched on,
        // while the template itself must stay hidden.
        pf->SetActive(false);
        pf->AddComponent<RectTransform>()->SetSizeDelta({400, 100});
        gdpr->pfBPrivacy = pf->AddComponent<Button>();
        scene().CreateObject("Label", pf)->AddComponent<Text>();
        scene().EndDeferAwake();
    }
    Button* MakeButton(SceneObject& parent, const char* name) {
        SceneObject* b = scene().CreateObject(name, &parent);
        b->AddComponent<RectTransform>();
        return b->AddComponent<Button>();
    }
    // Which step shows: "0" when the screen is hidden, else "1", "2" or "3".
    std::string Step() const {
        // The digits of the visible steps are joined, so two steps on view at once would read "12"
        // and none would read as empty. Neither can match an expected single step.
        if (!gdpr->canvas->activeSelf()) return "0";
        std::string s;
        if (gdpr->step1->activeSelf()) s += "1";
        if (gdpr->step2->activeSelf()) s += "2";
        if (gdpr->step3->activeSelf()) s += "3";
        return s;
    }

    GdprManager* gdpr = nullptr;
    Text* plain = nullptr;
    Text* translated = nullptr;
};

TEST_F(GdprTest, EachPathStoresItsAnswerAndRunsTheContinuationOnce) {
    // One row describes a whole visit: the answers stored before it, the taps, the step after each
    // tap and the answers expected in the end.
    struct Path {
        const char* name;
        bool storedAnalytics, storedAds; // the answer given before this showing
        std::vector<std::string> taps;   // buttons, or "analytics"/"ads" to flip a toggle
        std::string steps;               // the step shown after each tap
        bool analytics, ads;
    };
    // In "no analytics", bS1No leads to step 2, bS2Next to step 3, flipping the toggle stays on 3
    // and bS3Accept hides the screen, which reads "2330". Accepting on step 1 or 2 stores yes to
    // both, even over an earlier no. Step 3 stores what the toggles show, and they start from the
    // stored answers.
    const Path paths[] = {
        {"accept at once", false, false, {"bS1Accept"}, "0", true, true},
        {"accept the partners", false, false, {"bS1No", "bS2Accept"}, "20", true, true},
        {"no analytics", true, true, {"bS1No", "bS2Next", "analytics", "bS3Accept"}, "2330", false, true},
        {"no ads", true, true, {"bS1No", "bS2Next", "ads", "bS3Accept"}, "2330", true, false},
        {"keep an earlier refusal", false, false, {"bS1No", "bS2Next", "bS3Accept"}, "230", false, false},
        {"neither, after going back",
         true,
         true,
         {"bS1No", "bS2Next", "bS3Back", "bS2Next", "analytics", "ads", "bS3Accept"},
         "2323330",
         false,
         false},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        // Each path gets a new scene and empty preferences, so no answer or continuation from the
        // path before can leak into it.
        DestroyScene();
        Prefs::DeleteAll();
        Build();
        // The earlier answers are written after the manager has woken, so the toggles must take
        // their state from the stored data when the screen is used, not at creation.
        data()->SetGdprAnalytics(p.storedAnalytics);
        data()->SetGdprAds(p.storedAds);
        EXPECT_EQ(Step(), "0") << "hidden until asked";
        int runs = 0;
        gdpr->Show([&] {
            ++runs;
            EXPECT_EQ(Step(), "0") << "the screen is gone when the continuation runs";
        });
        EXPECT_EQ(Step(), "1");
        // The paths name their buttons by text. The lookup with at() throws on a misspelt name,
        // where operator[] could not be used on this const map.
        const std::map<std::string, Button*> buttons = {
            {"bS1Accept", gdpr->bS1Accept.Get()}, {"bS1No", gdpr->bS1No.Get()},
            {"bS2Accept", gdpr->bS2Accept.Get()}, {"bS2Next", gdpr->bS2Next.Get()},
            {"bS3Accept", gdpr->bS3Accept.Get()}, {"bS3Back", gdpr->bS3Back.Get()}};
        std::string steps;
        for (const std::string& tap : p.taps) {
            if (tap == "analytics")
                gdpr->togAnalytics->SetIsOn(!gdpr->togAnalytics->isOn());
            else if (tap == "ads")
                gdpr->togAds->SetIsOn(!gdpr->togAds->isOn());
            else
                buttons.at(tap)->onClick.Invoke();
            // A digit is added after toggle flips as well, so the expected string is as long as
            // the list of taps.
            steps += Step();
        }
        EXPECT_EQ(steps, p.steps);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(data()->GetGdprAnalytics(), p.analytics);
        EXPECT_EQ(data()->GetGdprAds(), p.ads);
        // A stray tap after the decision runs nothing again.
        gdpr->bS1Accept->onClick.Invoke();
        EXPECT_EQ(runs, 1);
    }
}

// The manager has to let go of the finished continuation before running it. If it cleared the
// stored one afterwards, it would wipe out the one this nested Show has just set, and second would
// stay 0.
TEST_F(GdprTest, TheContinuationMayOpenTheScreenAgain) {
    Build();
    int first = 0, second = 0;
    gdpr->Show([&] {
        ++first;
        gdpr->Show([&] { ++second; });
    });
    gdpr->bS1Accept->onClick.Invoke();
    // The screen is open again after the first tap, so hiding the canvas must come before the
    // continuation and not after it.
    EXPECT_EQ(Step(), "1");
    gdpr->bS1Accept->onClick.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(GdprTest, ThePartnersShownAreListedInOrderAndOpenTheirPolicies) {
    Build();
    std::vector<std::string> shown;
    for (const Privacy& p : gdpr->privacies) {
        if (p.display) shown.push_back(p.label);
    }
    // The sizes are asserted before the fixed positions are used. Of the 18 partners, those at 1,
    // 12 and 13 are not displayed, which leaves 15 buttons.
    ASSERT_EQ(gdpr->privacies.size(), 18u);
    EXPECT_EQ(gdpr->privacies[1].label, "Amazon");
    EXPECT_FALSE(gdpr->privacies[1].display);
    EXPECT_FALSE(gdpr->privacies[12].display);
    EXPECT_FALSE(gdpr->privacies[13].display);
    ASSERT_EQ(gdpr->privacyButtons().size(), 15u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Button* b = gdpr->privacyButtons()[i].Get();
        ASSERT_NE(b, nullptr);
        // The canvas is still hidden here, so the check is on the button's own flag and not on
        // whether it can be seen.
        EXPECT_TRUE(b->object().activeSelf());
        EXPECT_EQ(b->object().GetComponentInChildren<Text>(true)->text(), shown[i]);
    }
    EXPECT_FALSE(gdpr->pfBPrivacy->object().activeSelf()) << "the template stays hidden";
    // Laid out two per row, the second row under the first.
    const auto* a = gdpr->privacyButtons()[0]->GetComponent<RectTransform>();
    // With two in a row, button 2 is the first of the second row. Vertical positions grow upwards,
    // so a lower row has the smaller y, and a negative x puts the first column left of the middle.
    const auto* c = gdpr->privacyButtons()[2]->GetComponent<RectTransform>();
    EXPECT_LT(a->anchoredPosition().x, 0);
    EXPECT_LT(c->anchoredPosition().y, a->anchoredPosition().y);

    // Buttons and partners do not share their numbering: the hidden partner at 1 shifts those
    // after it, so button 5 belongs to partner 6. A link looked up by the button's position would
    // open the wrong page.
    gdpr->privacyButtons()[5]->onClick.Invoke();
    EXPECT_EQ(Browser::lastOpened(), gdpr->privacies[6].link); // Google: the sixth shown, the seventh listed
}

TEST_F(GdprTest, APartnerLinkThatIsNoWebAddressIsNotOpened) {
    // This outer deferral keeps the manager asleep past the end of Build, so that the two partners
    // set here replace the default list before any button is made.
    scene().BeginDeferAwake();
    Build();
    gdpr->privacies = {{"Web", "https://partner.example/privacy", true}, {"Local", "file:///etc/passwd", true}};
    scene().EndDeferAwake();
    ASSERT_EQ(gdpr->privacyButtons().size(), 2u);
    gdpr->privacyButtons()[0]->onClick.Invoke();
    LogCapture log;
    gdpr->privacyButtons()[1]->onClick.Invoke();
    // The address opened last is still that of the first button, which shows that the second tap
    // opened nothing and only logged an error.
    EXPECT_EQ(Browser::lastOpened(), "https://partner.example/privacy");
    EXPECT_TRUE(log.Contains("not a web address", LogLevel::Error));
}

TEST_F(GdprTest, TextsNameTheGame) {
    Build();
    // The plain text has the name before the screen is ever shown, as the manager replaces the
    // token when it wakes.
    EXPECT_EQ(plain->text(), "Welcome to Timberholm!");
    // An empty continuation is accepted by Show.
    gdpr->Show(nullptr); // the step's texts are created when it first shows
    EXPECT_EQ(translated->text(), "Timberholm uses data");
    EXPECT_EQ(translated->GetComponent<I18nElement>()->key(), "INTRO") << "the key keeps its token";
}

} // namespace
} // namespace th::test
