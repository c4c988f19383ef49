#pragma once
#include <string>

#include "engine/core/Color.h"
#include "game/services/BaseManager.h"

namespace th {

class Button;
class Text;

// The settings screen: its own object, shown over whatever screen is up.
// Switches for sound effects, music and vibration (each only where the
// configuration has the feature), the language, the privacy screen, and the
// version line, whose double tap opens the mediation's debugging screen.
class SettingManager : public BaseManager {
public:
    static constexpr Color COLOR_ON{1, 1, 1, 1};
    static constexpr Color COLOR_OFF{0.7f, 0.7f, 0.7f, 1};
    // Two taps on the version line closer than this (game seconds) are a double tap.
    static constexpr float VERSION_DOUBLE_TAP = 0.3f;

    Ref<Button> bClose;
    Ref<Button> bDataPrivacy;
    Ref<Button> bSoundEffect;
    Ref<Button> bSoundMusic;
    Ref<Button> bVibration;
    Ref<Button> bLang;
    Ref<Button> bVersion;
    Ref<SceneObject> panelBts;
    Ref<Text> tVersion;

    // Opens the settings screen over the current screen.
    void Show();
    void Hide();
    // Repaints the switches from the stored values.
    void UpdateIHM();

    // "v" + application version + "  sdk" + services version, and the A/B
    // sample in brackets when the player has one.
    static std::string VersionLine(const std::string& appVersion, const std::string& sample);

    static void Reflect(Fields<SettingManager>& f);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnDataPrivacy();
    void OnSoundEffect();
    void OnSoundMusic();
    void OnVibration();
    void OnLang();
    void OnVersion();
    void ShowFlag();

    float _versionLastClick = -1000;
    bool _bound = false;
};

} // namespace th
