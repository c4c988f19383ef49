#pragma once
#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

namespace th {

class AudioSource;

// What a voice was last told, so a frame that changes nothing sends nothing
// to OpenAL (each change costs the mixer an update, and OpenAL allocates
// those when more are in flight than ever before).
struct VoicePlacement {
    bool known = false;
    bool relative = false;
    glm::vec3 position{0.0f};
    float gain = 1.0f;
    float pitch = 1.0f;

    // Gives the voice `v` whatever differs from what it was last told.
    void Apply(std::uint32_t v, bool relative, const glm::vec3& position, float gain, float pitch);
};

// The OpenAL voices every source plays its one-shots on. The pool grows one
// voice at a time, when every voice it has is busy, up to kCapacity; a
// finished voice is taken again, first one that already holds the clip
// (OpenAL allocates whenever a voice is given another buffer). A voice still
// playing is cut only when the pool is full, the oldest first. So a game
// that fires the same few effects over and over reaches a fixed set of
// voices and from then on allocates nothing to play them.
//
// A voice counts as busy for its clip's length on the real clock (paused
// time not counted), not for as long as the mixer takes: runs that step the
// clock faster than the wall (tests, the automation runner) then use their
// voices the same way every time.
class AudioVoicePool {
public:
    static constexpr int kCapacity = 32;

    // A voice for one one-shot of `buffer` (bound, not yet playing) lasting
    // `seconds`, on behalf of `owner`, playing at `scale` of the owner's
    // volume; -1 without a device or when OpenAL refuses a voice.
    static int Acquire(const AudioSource* owner, std::uint32_t buffer, float seconds, float scale);
    static std::uint32_t Id(int voice);
    static float Scale(int voice);
    static VoicePlacement& Placement(int voice);
    // The voices last given to `owner` (some may have finished), for
    // `f(index)`.
    template <class F> static void ForEachOf(const AudioSource* owner, F f) {
        for (int i = 0; i < Size(); ++i)
            if (Owner(i) == owner) f(i);
    }
    // `owner`'s one-shots: stopped, paused (keeping their place) or resumed.
    static void StopOf(const AudioSource* owner);
    static void PauseOf(const AudioSource* owner);
    static void UnPauseOf(const AudioSource* owner);
    // Stops `owner`'s one-shots and forgets it (a source going away).
    static void Release(const AudioSource* owner);
    // Stops and unbinds every voice holding `buffer`, so it can be deleted.
    static void Forget(std::uint32_t buffer);

    // Voices made on the open device so far.
    static int Size();
    // Whether any of `owner`'s one-shots is still busy (playing or paused).
    static bool SoundingOf(const AudioSource* owner);
    // `owner`'s one-shots the device is playing now.
    static int PlayingOf(const AudioSource* owner);

private:
    static const AudioSource* Owner(int voice);
};

} // namespace th
