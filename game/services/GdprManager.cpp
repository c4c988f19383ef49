/*
 * Runs a three-step consent dialog and hands the two answers to the data manager. Awake builds the
 * partner buttons, hides the canvas and connects the step buttons; Show loads the toggles from the
 * stored answers, keeps the continuation and opens step 1. From there the buttons either move
 * between steps through ShowStep or finish in Decide, which stores, hides and then calls the
 * continuation.
 */
#include "game/services/GdprManager.h"

#include "engine/data/Assets.h"
#include "engine/device/Browser.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/services/I18nElement.h"
#include "game/services/QLManager.h"

namespace th {

void Privacy::Reflect(Fields<Privacy>& f) {
    f.Field("label", &Privacy::label).Field("link", &Privacy::link).Field("display", &Privacy::display);
}

// The order here is the order of the buttons on the grid. Three of the 18 rows have display off,
// so with two columns the other 15 fill eight rows, the last holding one button.
std::vector<Privacy> GdprManager::DefaultPrivacies() {
    // Rows 3, 4, 15 and 17 are the makers of the SDKs this build links: our
    // own stand-ins for the mediation, the social SDK and the two
    // attribution SDKs.
    return {
        {"AdColony", "https://www.adcolony.com/privacy-policy/", true},
        {"Amazon", "https://advertising.amazon.com/legal/privacy-notice", false},
        {"Stand-in Mediation", "https://standin.example/privacy/mediation", true},
        {"Stand-in Social", "https://standin.example/privacy/social", true},
        {"Fyber", "https://www.digitalturbine.com/privacy-policy/", true},
        {"Google", "https://policies.google.com/privacy", true},
        {"InMobi", "https://www.inmobi.com/privacy-policy/", true},
        {"IronSource", "https://developers.is.com/ironsource-mobile/air/ironsource-mobile-privacy-policy/", true},
        {"Line", "https://line.me/en/terms/policy/", true},
        {"Mintegral", "https://www.mintegral.com/en/privacy/", true},
        {"MyTarget", "https://legal.my.com/us/mytarget/privacy/", true},
        {"ByteDance", "https://www.pangleglobal.com/privacy", true},
        {"Smaato", "https://www.smaato.com/privacy/", false},
        {"TapJoy", "https://www.tapjoy.com/legal/#privacy-policy", false},
        {"Stand-in Attribution II", "https://standin.example/privacy/attribution-secondary", true},
        {"TikTok", "https://www.tiktok.com/legal/privacy-policy", true},
        {"Stand-in Attribution I", "https://standin.example/privacy/attribution-primary", true},
        {"Vungle", "https://liftoff.io/privacy-policy/", true},
    };
}

void GdprManager::Reflect(Fields<GdprManager>& f) {
    f.Field("canvas", &GdprManager::canvas)
        .Field("step1", &GdprManager::step1)
        .Field("step2", &GdprManager::step2)
        .Field("step3", &GdprManager::step3)
        .Field("bS1Accept", &GdprManager::bS1Accept)
        .Field("bS1No", &GdprManager::bS1No)
        .Field("bS2Accept", &GdprManager::bS2Accept)
        .Field("bS2Next", &GdprManager::bS2Next)
        .Field("bS3Accept", &GdprManager::bS3Accept)
        .Field("bS3Back", &GdprManager::bS3Back)
        .Field("togAnalytics", &GdprManager::togAnalytics)
        .Field("togAds", &GdprManager::togAds)
        .Field("texts", &GdprManager::texts)
        .Field("pfBPrivacy", &GdprManager::pfBPrivacy)
        .Field("gridPrivacies", &GdprManager::gridPrivacies)
        .Field("gridColumns", &GdprManager::gridColumns)
        .Field("gridSpacing", &GdprManager::gridSpacing)
        .Field("privacies", &GdprManager::privacies);
}

void GdprManager::Awake() {
    // Has to come first: it fills QLMANAGER, which the game name lookup below reads.
    BaseManager::Awake();
    BuildPrivacies();
    Hide();
    for (SceneObject* s : {step1.Get(), step2.Get(), step3.Get()}) {
        if (s) s->SetActive(false);
    }
    // Translated texts name the game through their I18nElement; the others
    // are written once here.
    const QLConfig* config = QLMANAGER ? QLMANAGER->qlConfig.Get() : nullptr;
    if (config && !config->Name.empty()) {
        for (const Ref<Text>& t : texts) {
            // A translated text is left alone because its I18nElement may still have to read its
            // key from the widget; a name written in here would change that key.
            if (!t || t->GetComponent<I18nElement>()) continue;
            std::string s = t->text();
            bool changed = false;
            // The search resumes after the inserted name, so a name that itself contains the token
            // cannot loop for ever. With the name "Foo", "Play [GAME]!" matches at 5, becomes
            // "Play Foo!" and is searched on from 8.
            for (std::size_t i = s.find(GAME_NAME_TOKEN); i != std::string::npos;
                 i = s.find(GAME_NAME_TOKEN, i + config->Name.size())) {
                s.replace(i, GAME_NAME_TOKEN.size(), config->Name);
                changed = true;
            }
            if (changed) t->SetText(std::move(s));
        }
    }
    if (bS1Accept) bS1Accept->onClick.AddListener(this, &GdprManager::AcceptAll);
    if (bS2Accept) bS2Accept->onClick.AddListener(this, &GdprManager::AcceptAll);
    if (bS1No) bS1No->onClick.AddListener(this, &GdprManager::OnS1No);
    if (bS2Next) bS2Next->onClick.AddListener(this, &GdprManager::OnS2Next);
    if (bS3Back) bS3Back->onClick.AddListener(this, &GdprManager::OnS3Back);
    if (bS3Accept) bS3Accept->onClick.AddListener(this, &GdprManager::OnS3Accept);
}

// Mirrors the six AddListener calls of Awake. A listener added there needs its removal here, since
// it is bound to this object and the button may outlive it.
void GdprManager::OnDestroy() {
    if (bS1Accept) bS1Accept->onClick.RemoveListener(this, &GdprManager::AcceptAll);
    if (bS2Accept) bS2Accept->onClick.RemoveListener(this, &GdprManager::AcceptAll);
    if (bS1No) bS1No->onClick.RemoveListener(this, &GdprManager::OnS1No);
    if (bS2Next) bS2Next->onClick.RemoveListener(this, &GdprManager::OnS2Next);
    if (bS3Back) bS3Back->onClick.RemoveListener(this, &GdprManager::OnS3Back);
    if (bS3Accept) bS3Accept->onClick.RemoveListener(this, &GdprManager::OnS3Accept);
    BaseManager::OnDestroy();
}

void GdprManager::BuildPrivacies() {
    if (!pfBPrivacy || !gridPrivacies) return;
    const RectTransform* pfRect = pfBPrivacy->GetComponent<RectTransform>();
    const glm::vec2 size = pfRect ? pfRect->sizeDelta() : glm::vec2(400, 120);
    // A column count below 1 is read as 1, which keeps the division and remainder below from
    // dividing by zero.
    const int columns = std::max(1, gridColumns);
    int index = 0;
    for (const Privacy& p : privacies) {
        // A hidden partner does not advance index, so it leaves no gap in the grid.
        if (!p.display) continue;
        SceneObject* copy = Instantiate(pfBPrivacy->object(), gridPrivacies.Get());
        if (!copy) break;
        copy->SetName("bPrivacy-" + p.label);
        if (auto* rt = copy->GetComponent<RectTransform>()) {
            const int col = index % columns;
            const int row = index / columns;
            // Anchor and pivot sit at the top centre, so x is measured from the middle of the grid
            // and y runs downwards as a negative. With two columns, 400 by 120 cells and spacing
            // 24, index 3 is column 1, row 1: x is 0.5 * 424 = 212 and y is -144.
            rt->SetAnchors({0.5f, 1}, {0.5f, 1});
            rt->SetPivot({0.5f, 1});
            rt->SetAnchoredPosition(
                {(col - (columns - 1) * 0.5f) * (size.x + gridSpacing), -row * (size.y + gridSpacing)});
        }
        copy->SetActive(true);
        if (Text* t = copy->GetComponentInChildren<Text>(true)) t->SetText(p.label);
        // The listener holds its own copy of the link, so it does not depend on the privacies list
        // afterwards. A copy without a Button still takes up its cell but is not listed in
        // privacyButtons.
        if (Button* b = copy->GetComponent<Button>()) {
            // Partner addresses are shipped data; the browser opens web
            // addresses only all the same.
            b->onClick.AddListener([link = p.link] { Browser::OpenURL(link); });
            _privacyButtons.emplace_back(b);
        }
        ++index;
    }
}

bool GdprManager::IsShown() const {
    return canvas && canvas->activeSelf();
}

// The toggles are reloaded at each opening, which drops choices left over from an earlier visit.
// Calling this again before the player decides replaces the kept action, so just the latest one
// runs.
void GdprManager::Show(std::function<void()> action) {
    if (QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr) {
        if (togAnalytics) togAnalytics->SetIsOnWithoutNotify(data->GetGdprAnalytics());
        if (togAds) togAds->SetIsOnWithoutNotify(data->GetGdprAds());
    }
    _action = std::move(action);
    ShowStep(step1.Get());
}

// Turns all three steps off before turning one on, so at most one is active whichever step the
// player came from. A null step leaves the canvas open with no step on it.
void GdprManager::ShowStep(SceneObject* step) {
    for (SceneObject* s : {step1.Get(), step2.Get(), step3.Get()}) {
        if (s) s->SetActive(false);
    }
    if (canvas) canvas->SetActive(true);
    if (step) step->SetActive(true);
}

void GdprManager::Hide() {
    if (canvas) canvas->SetActive(false);
}

// Both answers are stored before the continuation runs, so code started from it can read the new
// values. Without a data manager nothing is stored, but the screen still closes and the
// continuation still runs.
void GdprManager::Decide(bool analytics, bool ads) {
    if (QLDataManager* data = QLMANAGER ? QLMANAGER->dataManager() : nullptr) {
        data->SetGdprAnalytics(analytics);
        data->SetGdprAds(ads);
    }
    Hide();
    // Taken out first: the continuation runs once even if it opens the
    // screen again.
    std::function<void()> action = std::move(_action);
    // A moved-from std::function is valid but unspecified, so it is emptied explicitly. This must
    // happen before the call, or a Show made inside the action would have its new continuation
    // wiped.
    _action = nullptr;
    if (action) action();
}

// Shared by the accept buttons of steps 1 and 2; the toggles of step 3 are not consulted, even if
// the player changed them and then went back.
void GdprManager::AcceptAll() {
    Decide(true, true);
}
void GdprManager::OnS1No() {
    ShowStep(step2.Get());
}
void GdprManager::OnS2Next() {
    ShowStep(step3.Get());
}
// ShowStep does not reload the toggles, so choices made in step 3 are still there when the player
// returns to it.
void GdprManager::OnS3Back() {
    ShowStep(step2.Get());
}
void GdprManager::OnS3Accept() {
    Decide(togAnalytics ? togAnalytics->isOn() : true, togAds ? togAds->isOn() : true);
}

TH_REGISTER_TYPE(GdprManager, BaseManager)

} // namespace th
