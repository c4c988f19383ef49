/*
 * Imitates video playback with a countdown and a pulsing tint over one picture. Prepare starts the
 * countdown, Update runs it out, and only then does Play succeed; from there Update turns elapsed
 * real time into the index SetFrame draws.
 */
#include "engine/sdk/VideoPlayer.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace th {

void VideoPlayer::Reflect(Fields<VideoPlayer>& f) {
    f.Field("url", &VideoPlayer::url)
        .Field("poster", &VideoPlayer::poster)
        .Field("prepareSeconds", &VideoPlayer::prepareSeconds)
        .Field("frameRate", &VideoPlayer::frameRate)
        .Field("frameCount", &VideoPlayer::frameCount);
}

void VideoPlayer::Prepare() {
    if (url.empty()) {
        Log::Error("VideoPlayer: no address to prepare on " + object().name());
        return;
    }
    // Repeated calls with the same address must not restart the wait or interrupt playback.
    if ((prepared_ || preparing_) && preparedUrl_ == url) return;
    preparedUrl_ = url;
    prepared_ = false;
    playing_ = false;
    preparing_ = true;
    prepareLeft_ = prepareSeconds;
    SetFrame(0);
}

bool VideoPlayer::Play() {
    if (!prepared_) return false;
    playing_ = true;
    playTime_ = 0;
    SetFrame(0);
    return true;
}

void VideoPlayer::SetFrame(int index) {
    frame_.index = index;
    frame_.sprite = poster;
    // One slow breath over the loop: the picture brightens and dims.
    const float phase = frameCount > 0 ? static_cast<float>(index) / static_cast<float>(frameCount) : 0.0f;
    // Brightness stays within 0.6 to 1: with 36 frames, frame 0 gives 1 and frame 18 gives 0.6.
    const float light = 0.8f + 0.2f * std::cos(phase * 6.2831853f);
    frame_.tint = Color(light, light, light, 1);
}

void VideoPlayer::Update() {
    const float dt = Time::unscaledDeltaTime();
    if (preparing_) {
        prepareLeft_ -= dt;
        if (prepareLeft_ <= 0) {
            preparing_ = false;
            prepared_ = true;
        }
    }
    // A zero frameCount would divide by zero in the modulo below.
    if (!playing_ || frameCount <= 0 || frameRate <= 0) return;
    playTime_ += dt;
    // At 12 frames a second, 3.5 seconds is frame 42, which wraps to 6 of 36.
    SetFrame(static_cast<int>(playTime_ * frameRate) % frameCount);
}

TH_REGISTER_TYPE(VideoPlayer, void)

} // namespace th
