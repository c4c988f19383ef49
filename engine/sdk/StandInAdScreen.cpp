#include "engine/sdk/StandInAdScreen.h"

#include <cmath>
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdNetwork.h"

namespace th {

void StandInAdScreen::Reflect(Fields<StandInAdScreen>& f) {
    f.Field("fullScreen", &StandInAdScreen::fullScreen)
        .Field("formatLabel", &StandInAdScreen::formatLabel)
        .Field("advert", &StandInAdScreen::advert)
        .Field("closeButton", &StandInAdScreen::closeButton)
        .Field("closeCountdown", &StandInAdScreen::closeCountdown)
        .Field("bannerStrip", &StandInAdScreen::bannerStrip)
        .Field("bannerButton", &StandInAdScreen::bannerButton)
        .Field("debugger", &StandInAdScreen::debugger)
        .Field("debuggerText", &StandInAdScreen::debuggerText)
        .Field("debuggerClose", &StandInAdScreen::debuggerClose);
}

StandInAdNetwork* StandInAdScreen::StandIn() {
    // Null when another kind of network is installed; the handlers then do nothing and LateUpdate
    // hides everything.
    return dynamic_cast<StandInAdNetwork*>(&AdNetwork::Platform());
}

namespace {
void SetShown(const Ref<SceneObject>& o, bool shown) {
    // Tolerates an unset reference and calls SetActive only on a change, as this runs every frame.
    if (o && o->activeSelf() != shown) o->SetActive(shown);
}
} // namespace

void StandInAdScreen::Start() {
    if (closeButton) closeButton->onClick.AddListener(this, &StandInAdScreen::OnClose);
    if (advert) advert->onClick.AddListener(this, &StandInAdScreen::OnAdvert);
    if (bannerButton) bannerButton->onClick.AddListener(this, &StandInAdScreen::OnBanner);
    if (debuggerClose) debuggerClose->onClick.AddListener(this, &StandInAdScreen::OnDebuggerClose);
    // Applies the current state at once, without waiting for the first regular LateUpdate.
    LateUpdate();
}

void StandInAdScreen::OnClose() {
    if (StandInAdNetwork* n = StandIn()) n->Close();
}

void StandInAdScreen::OnAdvert() {
    if (StandInAdNetwork* n = StandIn()) n->Click();
}

void StandInAdScreen::OnBanner() {
    if (StandInAdNetwork* n = StandIn()) n->ClickBanner();
}

void StandInAdScreen::OnDebuggerClose() {
    if (StandInAdNetwork* n = StandIn()) n->CloseDebugger();
}

void StandInAdScreen::WriteDebugger(const StandInAdNetwork& network) {
    if (debuggerText) debuggerText->SetText(network.DebugReport());
}

void StandInAdScreen::LateUpdate() {
    StandInAdNetwork* n = StandIn();
    const bool onScreen = n && n->onScreen();
    SetShown(fullScreen, onScreen);
    if (onScreen) {
        // Rounded up so the countdown reaches 0 only when closing is allowed: 1.2 seconds left
        // shows 2, and 0.1 still shows 1.
        const int left = static_cast<int>(std::ceil(n->closeIn()));
        if (closeButton) SetShown(Ref<SceneObject>(&closeButton->object()), left == 0);
        if (left != shownCountdown_) {
            // Text only when the second changes: nothing is built per frame.
            shownCountdown_ = left;
            if (closeCountdown) {
                SetShown(Ref<SceneObject>(&closeCountdown->object()), left > 0);
                if (left > 0) closeCountdown->SetText(std::to_string(left));
            }
            if (formatLabel)
                formatLabel->SetText(n->onScreenFormat() == AdFormat::Rewarded ? "Rewarded video" : "Advertisement");
        }
    } else {
        // No countdown is ever -1, so the next ad writes its label and number even if it starts at
        // the same second.
        shownCountdown_ = -1;
    }
    // The banner gives way to a full-screen ad and returns after it, while the network still
    // counts it as visible.
    SetShown(bannerStrip, n && n->bannerVisible() && !onScreen);
    const bool debugging = n && n->debuggerOpen();
    SetShown(debugger, debugging);
    // Written when it opens; the state it shows is read again each opening.
    if (debugging && !debuggerWritten_) WriteDebugger(*n);
    debuggerWritten_ = debugging;
}

TH_REGISTER_TYPE(StandInAdScreen, void)

} // namespace th
