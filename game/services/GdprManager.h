#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/services/BaseManager.h"

namespace th {

class Button;
class Text;
class Toggle;

// One advertising partner on the consent screen: its name, the address of its
// privacy policy, and whether it is listed.
struct Privacy {
    std::string label;
    std::string link;
    bool display = true;
    static void Reflect(Fields<Privacy>& f);
};

// The consent screen, in three steps: accept everything (step 1), or look at
// the partners (step 2) and choose analytics and personalised ads apart
// (step 3). The answer is stored and the caller's continuation runs once.
class GdprManager : public BaseManager {
public:
    static constexpr std::string_view GAME_NAME_TOKEN = "[GAME]";

    Ref<SceneObject> canvas;
    Ref<SceneObject> step1;
    Ref<SceneObject> step2;
    Ref<SceneObject> step3;
    Ref<Button> bS1Accept;
    Ref<Button> bS1No;
    Ref<Button> bS2Accept;
    Ref<Button> bS2Next;
    Ref<Button> bS3Accept;
    Ref<Button> bS3Back;
    Ref<Toggle> togAnalytics;
    Ref<Toggle> togAds;
    std::vector<Ref<Text>> texts;
    Ref<Button> pfBPrivacy;
    Ref<SceneObject> gridPrivacies;
    // Columns and spacing of the partner grid, in canvas pixels.
    int gridColumns = 2;
    float gridSpacing = 24;

    std::vector<Privacy> privacies = DefaultPrivacies();

    // Opens the screen; `action` runs once the player has decided.
    void Show(std::function<void()> action);
    bool IsShown() const;
    static std::vector<Privacy> DefaultPrivacies();

    // The partner buttons, in order.
    const std::vector<Ref<Button>>& privacyButtons() const { return _privacyButtons; }

    static void Reflect(Fields<GdprManager>& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ShowStep(SceneObject* step);
    void Hide();
    void Decide(bool analytics, bool ads);
    void BuildPrivacies();
    void AcceptAll();
    void OnS1No();
    void OnS2Next();
    void OnS3Back();
    void OnS3Accept();

    std::function<void()> _action;
    std::vector<Ref<Button>> _privacyButtons;
};

} // namespace th
