/*
 * Fetches one video advertisement at a time and plays it once the game has asked for it and its
 * video is prepared. RequestAd leads through utilsAds to OnAnswer, which keeps the answer and
 * prepares the player, or tries again after kRetrySeconds. Show only raises a flag, which Update
 * turns into Play; Hide moves the box away and fetches the next advertisement.
 */
#include "game/services/Ads.h"

#include "engine/core/Log.h"
#include "engine/device/Browser.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace th {

void Ads::Reflect(Fields<Ads>& f) {
    f.Field("videoPlayer", &Ads::videoPlayer)
        .Field("view", &Ads::view)
        .Field("nameGame", &Ads::nameGame)
        .Field("button", &Ads::button)
        .Field("_willShow", &Ads::_willShow)
        .Field("_needRequesting", &Ads::_needRequesting)
        .Operation("Show", &Ads::Show)
        .Operation("Hide", &Ads::Hide);
}

void Ads::MoveAway() {
    _showing = false;
    object().transform().SetLocalPosition(glm::vec3(-kHiddenOffset, 0, 0));
}

void Ads::Awake() {
    BaseManager::Awake();
    MoveAway();
}

void Ads::Start() {
    if (button) button->onClick.AddListener(this, &Ads::OnClick);
    RequestAd();
}

void Ads::OnClick() {
    if (!_ad) return;
    utilsAds.ClickAd();
    Browser::OpenURL(_ad->link);
}

void Ads::RequestAd() {
    if (!_needRequesting) return;
    _needRequesting = false;
    // The answer may come after this object is gone; the Ref lets the callback notice that and
    // drop it.
    Ref<Ads> self(this);
    utilsAds.RequestAd([self](const std::optional<AdJson>& answer) {
        if (self) self->OnAnswer(answer);
    });
}

void Ads::OnAnswer(const std::optional<AdJson>& answer) {
    if (!answer) {
        // Raised again before the retry, since RequestAd returns at once while it is false.
        _needRequesting = true;
        StartRoutine(RetryLater());
        return;
    }
    _ad = answer;
    if (videoPlayer) {
        videoPlayer->url = _ad->video;
        videoPlayer->Prepare();
    }
    if (nameGame) nameGame->SetText(_ad->name);
}

Routine Ads::RetryLater() {
    co_await WaitSeconds(kRetrySeconds);
    RequestAd();
}

void Ads::Show() {
    _willShow = true;
}

void Ads::Play() {
    object().transform().SetLocalPosition(glm::vec3(0));
    if (auto* rt = object().GetComponent<RectTransform>()) rt->SetAnchoredPosition({0, 0});
    _showing = true;
    utilsAds.DisplayAd();
    if (videoPlayer) videoPlayer->Play();
    _willShow = false;
    _needRequesting = true;
}

void Ads::Hide() {
    // Checked before MoveAway clears _showing, so only a box that was playing fetches a successor.
    if (_showing) RequestAd();
    _willShow = false;
    MoveAway();
}

void Ads::Update() {
    if (_willShow && videoPlayer && videoPlayer->isPrepared()) Play();
    if (_showing && view && videoPlayer) {
        const VideoPlayer::Frame& frame = videoPlayer->currentFrame();
        view->SetSprite(frame.sprite);
        view->SetColor(frame.tint);
    }
}

TH_REGISTER_TYPE(Ads, BaseManager)

} // namespace th
