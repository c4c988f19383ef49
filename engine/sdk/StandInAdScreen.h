#pragma once
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace th {

class StandInAdNetwork;

// What the stand-in mediation puts on screen, drawn with our own widgets: the
// full-screen advertisement (its close button offered after a few seconds of
// real time), the banner strip and the mediation's debugging screen. It only
// mirrors the stand-in's state and hands the player's taps back to it; with
// another mediation installed it stays hidden.
class StandInAdScreen : public Component {
public:
    Ref<SceneObject> fullScreen;
    Ref<Text> formatLabel;
    Ref<Button> advert;       // tapping the advertisement itself
    Ref<Button> closeButton;  // offered once the advertisement may close
    Ref<Text> closeCountdown; // seconds left until then
    Ref<SceneObject> bannerStrip;
    Ref<Button> bannerButton;
    Ref<SceneObject> debugger;
    Ref<Text> debuggerText;
    Ref<Button> debuggerClose;

    static void Reflect(Fields<StandInAdScreen>& f);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    static StandInAdNetwork* StandIn();
    void OnClose();
    void OnAdvert();
    void OnBanner();
    void OnDebuggerClose();
    void WriteDebugger(const StandInAdNetwork& network);

    int shownCountdown_ = -1;
    bool debuggerWritten_ = false;
};

} // namespace th
