/*
 * Lends up to kCapacity OpenAL sources to one-shots. Acquire picks a voice, stops it, binds the
 * buffer and notes owner and time span; the caller then places and starts it. The other calls walk
 * the voices by owner or buffer, going through Live first, which empties the pool once its device
 * is closed or replaced. An index from Acquire therefore holds only until then, or until the voice
 * is given to another sound. Whether a voice is free is judged by the real clock, not by OpenAL.
 */
#include "engine/audio/AudioVoicePool.h"

#include <AL/al.h>

#include <algorithm>
#include <array>
#include <type_traits>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Time.h"

namespace th {
namespace {

struct Voice {
    std::uint32_t id = 0;
    std::uint32_t buffer = 0; // what it holds (0: nothing yet)
    const AudioSource* owner = nullptr;
    std::uint64_t started = 0; // play order: the oldest is cut first
    float scale = 1.0f;
    // Real clock: busy from startedAt until endsAt; while paused, the time
    // it still had is in `remaining`.
    float startedAt = 0;
    float endsAt = 0;
    bool paused = false;
    float remaining = 0;
    VoicePlacement placement;
};

// Slots below size hold a generated source; size only grows until Live resets it.
struct Pool {
    std::array<Voice, AudioVoicePool::kCapacity> voices{};
    int size = 0;
    std::uint64_t generation = 0; // the device the voices belong to
    std::uint64_t plays = 0;
};

// Clips freed at exit still reach the pool: it must outlive them.
static_assert(std::is_trivially_destructible_v<Pool>);

Pool& P() {
    static Pool p;
    return p;
}

// The pool's voices, once they belong to the open device; a closed device
// took its voices with it.
Pool& Live() {
    Pool& p = P();
    // With no device open this leaves size at 0, so the loops over the voices make no OpenAL
    // calls.
    if (p.generation != AudioDevice::Generation() || !AudioDevice::IsOpen()) {
        p.voices.fill(Voice{});
        p.size = 0;
        p.generation = AudioDevice::Generation();
    }
    return p;
}

// A clock that went back (a new run) frees every voice.
bool Busy(const Voice& v, float now) {
    // The end is exclusive: a voice started at 10 for 2 seconds is busy at 11.9 and free at 12.
    return v.paused || (now >= v.startedAt && now < v.endsAt);
}

// Ending the span now frees the voice at once. The owner stays, so ForEachOf still visits it until
// it is taken again.
void Stop(Voice& v, float now) {
    alSourceStop(v.id);
    v.paused = false;
    v.endsAt = now;
}

} // namespace

void VoicePlacement::Apply(std::uint32_t v, bool rel, const glm::vec3& pos, float g, float p) {
    if (!known || rel != relative) alSourcei(v, AL_SOURCE_RELATIVE, rel ? AL_TRUE : AL_FALSE);
    // z is mirrored as for the listener, while the remembered position stays in engine coordinates
    // for the next comparison.
    if (!known || pos != position) alSource3f(v, AL_POSITION, pos.x, pos.y, -pos.z);
    if (!known || g != gain) alSourcef(v, AL_GAIN, g);
    if (!known || p != pitch) alSourcef(v, AL_PITCH, p);
    known = true;
    relative = rel;
    position = pos;
    gain = g;
    pitch = p;
}

int AudioVoicePool::Acquire(const AudioSource* owner, std::uint32_t buffer, float seconds, float scale) {
    // Opened before Live, so that the pool is matched to the device that will play the sound.
    if (!buffer || !AudioDevice::Open()) return -1;
    Pool& p = Live();
    const float now = Time::unscaledTime();
    int sameClip = -1, otherClip = -1, oldest = -1;
    for (int i = 0; i < p.size; ++i) {
        const Voice& v = p.voices[static_cast<std::size_t>(i)];
        // A free voice with the same buffer ends the search; the other two candidates matter only
        // when there is none.
        if (!Busy(v, now)) {
            if (v.buffer == buffer) {
                sameClip = i;
                break;
            }
            if (otherClip < 0) otherClip = i;
        } else if (oldest < 0 || v.started < p.voices[static_cast<std::size_t>(oldest)].started) {
            oldest = i;
        }
    }
    // The order of choice is a free voice with this buffer, a new voice, a free voice with another
    // buffer, then the oldest busy one, paused voices included.
    int chosen = sameClip;
    if (chosen < 0 && p.size < kCapacity) {
        // Every voice is busy or holds another clip: one more, made once.
        ALuint id = 0;
        alGetError();
        alGenSources(1, &id);
        if (alGetError() == AL_NO_ERROR && id) {
            Voice& v = p.voices[static_cast<std::size_t>(p.size)];
            // A blank slot also has an unknown placement, so the first Apply sends every setting.
            v = Voice{};
            v.id = id;
            alSourcei(id, AL_LOOPING, AL_FALSE);
            chosen = p.size++;
        }
    }
    if (chosen < 0) chosen = otherClip;
    if (chosen < 0) chosen = oldest; // full and all busy: the oldest is cut
    // Reached only with an empty pool and a refused voice, since each existing slot yields some
    // candidate.
    if (chosen < 0) return -1;
    Voice& v = p.voices[static_cast<std::size_t>(chosen)];
    // Must precede the bind, which OpenAL refuses on a playing or paused source. The placement is
    // kept, as the source still has those settings.
    Stop(v, now);
    if (v.buffer != buffer) {
        alSourcei(v.id, AL_BUFFER, static_cast<ALint>(buffer));
        v.buffer = buffer;
    }
    v.owner = owner;
    v.scale = scale;
    // A counter rather than the clock, so plays at the same clock reading still have an order.
    v.started = ++p.plays;
    v.startedAt = now;
    v.endsAt = now + std::max(seconds, 0.0f);
    return chosen;
}

// The index is not checked against size; it has to come from Acquire or ForEachOf.
std::uint32_t AudioVoicePool::Id(int voice) {
    return P().voices[static_cast<std::size_t>(voice)].id;
}

float AudioVoicePool::Scale(int voice) {
    return P().voices[static_cast<std::size_t>(voice)].scale;
}

VoicePlacement& AudioVoicePool::Placement(int voice) {
    return P().voices[static_cast<std::size_t>(voice)].placement;
}

const AudioSource* AudioVoicePool::Owner(int voice) {
    return P().voices[static_cast<std::size_t>(voice)].owner;
}

void AudioVoicePool::StopOf(const AudioSource* owner) {
    Pool& p = Live();
    const float now = Time::unscaledTime();
    for (int i = 0; i < p.size; ++i) {
        Voice& v = p.voices[static_cast<std::size_t>(i)];
        if (v.owner == owner) Stop(v, now);
    }
}

void AudioVoicePool::PauseOf(const AudioSource* owner) {
    Pool& p = Live();
    const float now = Time::unscaledTime();
    for (int i = 0; i < p.size; ++i) {
        Voice& v = p.voices[static_cast<std::size_t>(i)];
        // A voice already paused is skipped, or its remaining time would be worked out again from
        // an outdated end.
        if (v.owner != owner || !Busy(v, now) || v.paused) continue;
        alSourcePause(v.id);
        v.paused = true;
        v.remaining = v.endsAt - now;
    }
}

void AudioVoicePool::UnPauseOf(const AudioSource* owner) {
    Pool& p = Live();
    const float now = Time::unscaledTime();
    for (int i = 0; i < p.size; ++i) {
        Voice& v = p.voices[static_cast<std::size_t>(i)];
        if (v.owner != owner || !v.paused) continue;
        ALint state = 0;
        alGetSourcei(v.id, AL_SOURCE_STATE, &state);
        // The mixer may have finished before the clock did; playing a stopped source would repeat
        // the sound.
        if (state == AL_PAUSED) alSourcePlay(v.id);
        v.paused = false;
        v.startedAt = now;
        // Ending at 12 and paused at 11, a voice has 1 second left; resumed at 50 it is busy until
        // 51.
        v.endsAt = now + v.remaining;
    }
}

void AudioVoicePool::Release(const AudioSource* owner) {
    // Comes first because it finds the voices by owner. The pointer is then cleared, as a later
    // source could get the same address.
    StopOf(owner);
    Pool& p = Live();
    for (int i = 0; i < p.size; ++i) {
        Voice& v = p.voices[static_cast<std::size_t>(i)];
        if (v.owner == owner) v.owner = nullptr;
    }
}

void AudioVoicePool::Forget(std::uint32_t buffer) {
    if (!buffer) return;
    Pool& p = Live();
    const float now = Time::unscaledTime();
    for (int i = 0; i < p.size; ++i) {
        Voice& v = p.voices[static_cast<std::size_t>(i)];
        if (v.buffer != buffer) continue;
        Stop(v, now);
        // OpenAL will not delete a buffer still attached to a source.
        alSourcei(v.id, AL_BUFFER, 0);
        v.buffer = 0;
    }
}

int AudioVoicePool::Size() {
    return Live().size;
}

bool AudioVoicePool::SoundingOf(const AudioSource* owner) {
    Pool& p = Live();
    const float now = Time::unscaledTime();
    for (int i = 0; i < p.size; ++i) {
        const Voice& v = p.voices[static_cast<std::size_t>(i)];
        if (v.owner == owner && Busy(v, now)) return true;
    }
    return false;
}

// Asks OpenAL instead of the clock, so it can differ from SoundingOf; paused voices are not
// counted.
int AudioVoicePool::PlayingOf(const AudioSource* owner) {
    Pool& p = Live();
    int n = 0;
    for (int i = 0; i < p.size; ++i) {
        const Voice& v = p.voices[static_cast<std::size_t>(i)];
        ALint state = 0;
        alGetSourcei(v.id, AL_SOURCE_STATE, &state);
        if (v.owner == owner && state == AL_PLAYING) ++n;
    }
    return n;
}

} // namespace th
