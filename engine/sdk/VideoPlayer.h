#pragma once
#include <string>

#include "engine/core/Color.h"
#include "engine/data/Reflect.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace th {

// A video player as the cross-promotion box uses it: an address, prepare,
// play, and the frame to show now. This stand-in decodes nothing: its frames
// are the advertisement's picture (`poster`), lit by a slow pulse over a
// loop of `frameCount` frames, so a playing video is seen to move. A phone
// build puts the platform's player behind the same calls.
class VideoPlayer : public Component {
public:
    struct Frame {
        Ref<Sprite> sprite;
        Color tint = Color::White();
        int index = 0;
    };

    std::string url;
    Ref<Sprite> poster;
    float prepareSeconds = 0.3f; // real time: the game may be paused
    float frameRate = 12;
    int frameCount = 36;

    // Starts preparing `url` (again, when it changed since).
    void Prepare();
    bool isPrepared() const { return prepared_; }
    // Plays from the first frame; nothing before it is prepared.
    bool Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    // The frame to show now (the first while not playing).
    const Frame& currentFrame() const { return frame_; }

    static void Reflect(Fields<VideoPlayer>& f);

protected:
    void Update() override;

private:
    void SetFrame(int index);

    bool preparing_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    float prepareLeft_ = 0;
    float playTime_ = 0;
    std::string preparedUrl_;
    Frame frame_;
};

} // namespace th
