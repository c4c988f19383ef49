#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoicePool.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

// A point that plays clips: its `clip` with Play (restarting it, looping when
// `loop`), and any number of one-shots on top with PlayOneShot, which do not
// stop what is playing (they take voices from the shared AudioVoicePool).
// Stop, Pause and UnPause reach the clip and this source's one-shots; Pause
// and UnPause keep the position. With
// `spatialBlend` 1 the sound comes from the object's position and fades
// linearly to silence at `maxDistance` from the listener (the main camera);
// with 0 it is heard the same everywhere; between them the two are mixed.
class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    ~AudioSource() override;

    void Play();
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    // Seconds into `clip` (what Pause keeps); 0 when stopped.
    float time() const;
    void SetTime(float seconds);

    // Gain the spatial settings give at `listener` (1 for a flat source).
    float DistanceGain(const glm::vec3& listener) const;
    // Volume times the distance gain at the current listener: what is heard.
    float EffectiveVolume() const;

    static void Reflect(Fields<AudioSource>& f);

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void PreRender() override;

private:
    enum class State : std::uint8_t { Stopped, Playing, Paused };

    bool EnsureVoice();
    bool HasLiveVoice() const;
    bool DeviceLive() const;
    void ApplyPlacement();
    void ReleaseVoices();

    State state_ = State::Stopped;
    std::uint32_t voice_ = 0; // the OpenAL source for `clip`
    VoicePlacement placement_;
    bool oneShots_ = false;        // some pool voices may still be sounding for us
    std::uint64_t generation_ = 0; // the device `voice_` belongs to
    float pausedTime_ = 0;         // where Pause left the clip
    float startedAt_ = 0;          // real clock at the clip's start: the position when there is no device
};

} // namespace th
