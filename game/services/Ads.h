#pragma once
#include <optional>

#include "engine/core/Routine.h"
#include "engine/sdk/VideoPlayer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/services/AdJson.h"
#include "game/services/BaseManager.h"
#include "game/services/UtilsAds.h"

namespace th {

// The publisher's cross-promotion box: a video advertisement for another of
// its games, fetched from the back end, shown where the game asks for it and
// opening the game's store page when tapped.
class Ads : public BaseManager {
public:
    // Where the box hides: far to the left of its parent.
    static constexpr float kHiddenOffset = 10000.0f;
    static constexpr float kRetrySeconds = 5.0f;

    UtilsAds utilsAds{this};
    Ref<VideoPlayer> videoPlayer;
    Ref<Image> view;
    Ref<Text> nameGame;
    Ref<Button> button;

    // The advertisement held, if any.
    const std::optional<AdJson>& ad() const { return _ad; }

    // Shows the box as soon as its video is prepared.
    void Show();
    void Hide();
    void RequestAd();
    void Play();
    bool isShowing() const { return _showing; }

    static void Reflect(Fields<Ads>& f);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void OnClick();
    void OnAnswer(const std::optional<AdJson>& answer);
    void MoveAway();
    Routine RetryLater();

    std::optional<AdJson> _ad;
    bool _willShow = false;
    bool _needRequesting = true;
    bool _showing = false;
};

} // namespace th
