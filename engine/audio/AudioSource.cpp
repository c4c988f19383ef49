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
        // Voices of a device that was closed are gone with it.
        voice_ = 0;
        oneShots_.fill(0);
    }
    if (!AudioDevice::Open()) return false;
    generation_ = AudioDevice::Generation();
    if (!voice_) {
        alGetError();
        alGenSources(1, &voice_);
        if (alGetError() != AL_NO_ERROR) voice_ = 0;
    }
    return voice_ != 0;
}

void AudioSource::ReleaseVoices() {
    if (generation_ == AudioDevice::Generation() && AudioDevice::IsOpen()) {
        if (voice_) alDeleteSources(1, &voice_);
        for (std::uint32_t v : oneShots_)
            if (v) alDeleteSources(1, &v);
    }
    voice_ = 0;
    oneShots_.fill(0);
}

float AudioSource::DistanceGain(const glm::vec3& listener) const {
    const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
    if (blend <= 0.0f) return 1.0f;
    // Linear fade from full at minDistance to silence at maxDistance.
    const float d = glm::length(transform().position() - listener);
    float fade;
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
    const bool spatial = spatialBlend > 0.0f;
    const glm::vec3 p = spatial ? transform().position() : glm::vec3(0.0f);
    const float gain = EffectiveVolume();
    const float safePitch = std::max(pitch, 0.01f);
    auto place = [&](ALuint v, float scale) {
        alSourcei(v, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        alSource3f(v, AL_POSITION, p.x, p.y, -p.z);
        alSourcef(v, AL_GAIN, gain * scale);
        alSourcef(v, AL_PITCH, safePitch);
    };
    if (voice_) place(voice_, 1.0f);
    for (int i = 0; i < kOneShotVoices; ++i)
        if (oneShots_[i]) place(oneShots_[i], oneShotScale_[i]);
}

void AudioSource::Play() {
    AudioDevice::RecordPlay({clip.Get(), this, AudioPlayKind::Play, volume, pitch, loop});
    state_ = State::Playing;
    pausedTime_ = 0;
    startedAt_ = Time::unscaledTime();
    if (!clip || !EnsureVoice()) return;
    const std::uint32_t buffer = clip->DeviceBuffer();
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
    if (!EnsureVoice()) return;
    const std::uint32_t buffer = oneShot.DeviceBuffer();
    if (!buffer) return;
    // The next voice in turn; when all are busy the oldest is cut.
    const int slot = nextOneShot_;
    nextOneShot_ = (nextOneShot_ + 1) % kOneShotVoices;
    std::uint32_t& v = oneShots_[slot];
    if (!v) {
        alGetError();
        alGenSources(1, &v);
        if (alGetError() != AL_NO_ERROR) {
            v = 0;
            return;
        }
    }
    oneShotScale_[slot] = std::max(0.0f, volumeScale);
    alSourceStop(v);
    // OpenAL allocates whenever a source is given a buffer, so a voice that
    // plays the same clip again keeps the one it has (a stopped source
    // plays from the start).
    ALint current = 0;
    alGetSourcei(v, AL_BUFFER, &current);
    if (current != static_cast<ALint>(buffer)) alSourcei(v, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(v, AL_LOOPING, AL_FALSE);
    AudioListener::FollowMainCamera();
    ApplyPlacement();
    alSourcePlay(v);
}

void AudioSource::Stop() {
    state_ = State::Stopped;
    pausedTime_ = 0;
    if (generation_ != AudioDevice::Generation() || !AudioDevice::IsOpen()) return;
    if (voice_) alSourceStop(voice_);
    for (std::uint32_t v : oneShots_)
        if (v) alSourceStop(v);
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    pausedTime_ = time();
    state_ = State::Paused;
    if (generation_ != AudioDevice::Generation() || !AudioDevice::IsOpen()) return;
    if (voice_) alSourcePause(voice_);
    for (std::uint32_t v : oneShots_)
        if (v) alSourcePause(v);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    // Without a device the clock estimate restarts from where it was paused.
    startedAt_ = Time::unscaledTime() - pausedTime_ / std::max(pitch, 0.01f);
    if (generation_ != AudioDevice::Generation() || !AudioDevice::IsOpen()) return;
    ALint s = 0;
    if (voice_) {
        alGetSourcei(voice_, AL_SOURCE_STATE, &s);
        if (s == AL_PAUSED) alSourcePlay(voice_);
    }
    for (std::uint32_t v : oneShots_) {
        if (!v) continue;
        alGetSourcei(v, AL_SOURCE_STATE, &s);
        if (s == AL_PAUSED) alSourcePlay(v);
    }
}

bool AudioSource::HasLiveVoice() const {
    return voice_ && generation_ == AudioDevice::Generation() && AudioDevice::IsOpen();
}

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
    if (length <= 0) return 0;
    return loop ? std::fmod(t, length) : std::min(t, length);
}

void AudioSource::SetTime(float seconds) {
    if (!clip) return;
    seconds = std::clamp(seconds, 0.0f, clip->length());
    if (state_ == State::Paused) pausedTime_ = seconds;
    startedAt_ = Time::unscaledTime() - seconds / std::max(pitch, 0.01f);
    if (HasLiveVoice()) alSourcef(voice_, AL_SEC_OFFSET, seconds);
}

void AudioSource::PreRender() {
    AudioListener::FollowMainCamera();
    if (state_ == State::Stopped && !oneShots_[0]) return;
    if (generation_ != AudioDevice::Generation() || !AudioDevice::IsOpen()) return;
    ApplyPlacement();
}

TH_REGISTER_TYPE(AudioSource, void)

} // namespace th
