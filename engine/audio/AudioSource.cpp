/*
 * Plays one clip on an OpenAL source of its own and overlapping one-shots on voices borrowed from
 * the pool. Without a device the logical state still changes, and position and end are estimated
 * from the real clock, startedAt_ and pitch. Volume, pitch and position reach both kinds of voice
 * through ApplyPlacement, when a sound starts and again in PreRender, so changed fields are heard
 * without a new Play. The listener must be placed before that, as the gain depends on it.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Time.h"
#include "engine/scene/Transform.h"

namespace th {

void AudioSource::Reflect(Fields<AudioSource>& f) {
    f.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause);
}

AudioSource::~AudioSource() {
    ReleaseVoices();
}

// An empty source must not reach Play, which would log a request and set the state to Playing even
// with no clip.
void AudioSource::Awake() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    ReleaseVoices();
}

bool AudioSource::EnsureVoice() {
    if (generation_ != AudioDevice::Generation()) {
        // The voice of a device that was closed is gone with it.
        voice_ = 0;
        placement_ = {};
    }
    if (!AudioDevice::Open()) return false;
    generation_ = AudioDevice::Generation();
    if (!voice_) {
        // Clears any older error, so the check below speaks for alGenSources alone.
        alGetError();
        alGenSources(1, &voice_);
        if (alGetError() != AL_NO_ERROR) voice_ = 0;
        placement_ = {};
    }
    return voice_ != 0;
}

// Both tests are needed: Close leaves the generation number as it was, so equal numbers alone do
// not prove a device is open.
bool AudioSource::DeviceLive() const {
    return generation_ == AudioDevice::Generation() && AudioDevice::IsOpen();
}

// May run twice, from OnDestroy and then the destructor; the second run finds no voice and no
// one-shots.
void AudioSource::ReleaseVoices() {
    if (DeviceLive() && voice_) alDeleteSources(1, &voice_);
    voice_ = 0;
    if (oneShots_ && AudioDevice::IsOpen()) AudioVoicePool::Release(this);
    oneShots_ = false;
}

// With minDistance 10, maxDistance 110 and a distance of 60 the fade is 0.5; a blend of 0.5 then
// gives 1 - 0.5 * 0.5 = 0.75.
float AudioSource::DistanceGain(const glm::vec3& listener) const {
    const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend <= 0.0f) return 1.0f;
    // Linear fade from full at minDistance to silence at maxDistance.
    const float d = glm::length(transform().position() - listener);
    float fade;
    // Tested in this order, the division is reached only when minDistance < d < maxDistance, so
    // its divisor is above zero.
    if (d <= minDistance)
        fade = 1.0f;
    else if (d >= maxDistance)
        fade = 0.0f;
    else
        fade = 1.0f - (d - minDistance) / (maxDistance - minDistance);
    return 1.0f + (fade - 1.0f) * blend;
}

float AudioSource::EffectiveVolume() const {
    return std::max(0.0f, volume) * DistanceGain(AudioListener::position());
}

void AudioSource::ApplyPlacement() {
    // Any blend above 0 pans from the full position, and the blend scales just the fade. A flat
    // source sits at the origin relative to the listener.
    const bool spatial = spatialBlend > 0.0f;
    const glm::vec3 p = spatial ? transform().position() : glm::vec3(0.0f);
    const float gain = EffectiveVolume();
    const float safePitch = std::max(pitch, 0.01f);
    if (voice_ && DeviceLive()) placement_.Apply(voice_, !spatial, p, gain, safePitch);
    if (!oneShots_) return;
    AudioVoicePool::ForEachOf(this, [&](int v) {
        AudioVoicePool::Placement(v).Apply(AudioVoicePool::Id(v), !spatial, p, gain * AudioVoicePool::Scale(v),
                                           safePitch);
    });
}

void AudioSource::Play() {
    AudioDevice::RecordPlay({clip.Get(), this, AudioPlayKind::Play, volume, pitch, loop});
    state_ = State::Playing;
    pausedTime_ = 0;
    startedAt_ = Time::unscaledTime();
    if (!clip || !EnsureVoice()) return;
    const std::uint32_t buffer = clip->DeviceBuffer();
    // OpenAL refuses another buffer on a source that is playing or paused, so the stop comes
    // before the bind; it also makes Play restart the clip.
    alSourceStop(voice_);
    ALint current = 0;
    alGetSourcei(voice_, AL_BUFFER, &current);
    if (current != static_cast<ALint>(buffer)) alSourcei(voice_, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    AudioListener::FollowMainCamera();
    ApplyPlacement();
    if (buffer) alSourcePlay(voice_);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    AudioDevice::RecordPlay({&oneShot, this, AudioPlayKind::OneShot, volume * volumeScale, pitch, false});
    if (!AudioDevice::Open()) return;
    // Pitch shortens the sound: 3 seconds at pitch 1.5 keep the voice busy for 2.
    const float seconds = oneShot.length() / std::max(pitch, 0.01f);
    const int v = AudioVoicePool::Acquire(this, oneShot.DeviceBuffer(), seconds, std::max(0.0f, volumeScale));
    if (v < 0) return;
    // Set before ApplyPlacement, which otherwise skips the pool and would let the new voice start
    // with the placement of its last use.
    oneShots_ = true;
    AudioListener::FollowMainCamera();
    ApplyPlacement();
    alSourcePlay(AudioVoicePool::Id(v));
}

void AudioSource::Stop() {
    state_ = State::Stopped;
    pausedTime_ = 0;
    if (!AudioDevice::IsOpen()) return;
    if (voice_ && DeviceLive()) alSourceStop(voice_);
    if (oneShots_) AudioVoicePool::StopOf(this);
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    // Read before the state changes: once Paused, time() returns pausedTime_ itself.
    pausedTime_ = time();
    state_ = State::Paused;
    if (!AudioDevice::IsOpen()) return;
    if (voice_ && DeviceLive()) alSourcePause(voice_);
    if (oneShots_) AudioVoicePool::PauseOf(this);
}

// Paused 10 seconds in at pitch 2, the start is put 5 seconds back, so time() again estimates 5 *
// 2 = 10.
void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    // Without a device the clock estimate restarts from where it was paused.
    startedAt_ = Time::unscaledTime() - pausedTime_ / std::max(pitch, 0.01f);
    if (!AudioDevice::IsOpen()) return;
    if (voice_ && DeviceLive()) {
        ALint s = 0;
        alGetSourcei(voice_, AL_SOURCE_STATE, &s);
        // alSourcePlay on a source that already ended would start it from the beginning.
        if (s == AL_PAUSED) alSourcePlay(voice_);
    }
    if (oneShots_) AudioVoicePool::UnPauseOf(this);
}

bool AudioSource::HasLiveVoice() const {
    return voice_ && DeviceLive();
}

// state_ stays Playing after a clip ends by itself, so the live voice or the clock has to answer.
bool AudioSource::isPlaying() const {
    if (state_ != State::Playing || !clip) return false;
    if (HasLiveVoice()) {
        ALint s = 0;
        alGetSourcei(voice_, AL_SOURCE_STATE, &s);
        return s == AL_PLAYING;
    }
    // No device: playing for as long as the clip would have lasted.
    return loop || (Time::unscaledTime() - startedAt_) * std::max(pitch, 0.01f) < clip->length();
}

float AudioSource::time() const {
    if (state_ == State::Stopped || !clip) return 0;
    if (state_ == State::Paused) return pausedTime_;
    if (HasLiveVoice()) {
        ALfloat t = 0;
        alGetSourcef(voice_, AL_SEC_OFFSET, &t);
        return t;
    }
    const float length = clip->length();
    const float t = (Time::unscaledTime() - startedAt_) * std::max(pitch, 0.01f);
    // Keeps a zero length away from fmod, which would give NaN. Below, 7 seconds into a 3-second
    // clip reads 1 when looping and 3 when not.
    if (length <= 0) return 0;
    return loop ? std::fmod(t, length) : std::min(t, length);
}

void AudioSource::SetTime(float seconds) {
    if (!clip) return;
    seconds = std::clamp(seconds, 0.0f, clip->length());
    // time() reads pausedTime_ while paused and startedAt_ when there is no voice, so both are
    // moved.
    if (state_ == State::Paused) pausedTime_ = seconds;
    startedAt_ = Time::unscaledTime() - seconds / std::max(pitch, 0.01f);
    if (HasLiveVoice()) alSourcef(voice_, AL_SEC_OFFSET, seconds);
}

void AudioSource::PreRender() {
    AudioListener::FollowMainCamera();
    if (state_ == State::Stopped && !oneShots_) return;
    if (!AudioDevice::IsOpen()) return;
    ApplyPlacement();
    // Once our one-shots are over (or taken by others) there is nothing
    // more to follow for them.
    if (oneShots_) oneShots_ = AudioVoicePool::SoundingOf(this);
}

TH_REGISTER_TYPE(AudioSource, void)

} // namespace th
