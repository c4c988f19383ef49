#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <string_view>

#include "engine/audio/AudioVoicePool.h"
#include "engine/core/Log.h"

namespace th {
namespace {

struct DeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string outputName;
    bool tried = false; // opening failed once: stay silent, say it once
    std::uint64_t generation = 0;
    std::array<AudioDevice::PlayRecord, AudioDevice::kPlayLogCapacity> log{};
    std::size_t logCount = 0; // total since the last clear
};

DeviceState& S() {
    static DeviceState s;
    return s;
}

// OpenAL hands every voice change to its mixer in a record it allocates when
// none is free; the mixer gives them back as it runs, so how many a game
// needs depends on the mixer's timing, and a busier moment than any before
// allocates in the middle of a frame. With the mixer paused, starting as
// many voices as the game plays at once makes all of them now, at opening.
void PrimeMixer(ALCdevice* device) {
    // The records are OpenAL Soft's; the browser's OpenAL (over Web Audio)
    // has none, and fails on voices stopped before they ever played.
    const ALchar* renderer = alGetString(AL_RENDERER);
    if (!renderer || std::string_view(renderer).find("OpenAL Soft") == std::string_view::npos) return;
    // ALC_SOFT_pause_device, looked up by name: not every OpenAL has the
    // extension's header. Without a mixer to pause there is nothing to prime.
    using DeviceCall = void (*)(ALCdevice*);
    auto pause = reinterpret_cast<DeviceCall>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
    auto resume = reinterpret_cast<DeviceCall>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
    if (!alcIsExtensionPresent(device, "ALC_SOFT_pause_device") || !pause || !resume) {
        alGetError();
        return;
    }
    constexpr int kVoices = AudioVoicePool::kCapacity + 16; // the one-shots, the clips beside them
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALshort silence[64] = {};
    alBufferData(buffer, AL_FORMAT_MONO16, silence, sizeof silence, 22050);
    ALuint ids[kVoices] = {};
    alGenSources(kVoices, ids);
    if (alGetError() == AL_NO_ERROR) {
        pause(device);
        for (ALuint id : ids) {
            alSourcef(id, AL_GAIN, 0.0f);
            alSourcei(id, AL_BUFFER, static_cast<ALint>(buffer));
            alSourcePlay(id);
            alSourcef(id, AL_PITCH, 1.0f); // a second change while the first is still pending
        }
        alSourceStopv(kVoices, ids);
        resume(device);
        for (ALuint id : ids)
            alSourcei(id, AL_BUFFER, 0);
        alDeleteSources(kVoices, ids);
    }
    alDeleteBuffers(1, &buffer);
    alGetError();
}

} // namespace

bool AudioDevice::Open() {
    DeviceState& s = S();
    if (s.context) return true;
    if (s.tried) return false;
    s.tried = true;
    s.device = alcOpenDevice(s.outputName.empty() ? nullptr : s.outputName.c_str());
    if (s.device) {
        s.context = alcCreateContext(s.device, nullptr);
        if (!s.context || !alcMakeContextCurrent(s.context)) {
            if (s.context) alcDestroyContext(s.context);
            s.context = nullptr;
            alcCloseDevice(s.device);
            s.device = nullptr;
        }
    }
    if (!s.context) {
        Log::Warning("audio: no sound output device could be opened; the game runs silent");
        return false;
    }
    ++s.generation;
    // Closed before the library's own clean-up at exit, which otherwise
    // complains of a device left open.
    static const bool closeAtExit = [] { return std::atexit([] { AudioDevice::Close(); }) == 0; }();
    (void)closeAtExit;
    // Distance fading is worked out by the sources themselves; OpenAL only pans.
    alDistanceModel(AL_NONE);
    PrimeMixer(s.device);
    return true;
}

void AudioDevice::Close() {
    DeviceState& s = S();
    if (s.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
        s.context = nullptr;
    }
    if (s.device) {
        alcCloseDevice(s.device);
        s.device = nullptr;
    }
    s.tried = false;
}

bool AudioDevice::IsOpen() {
    return S().context != nullptr;
}

bool AudioDevice::IsSilent() {
    return S().tried && !S().context;
}

std::uint64_t AudioDevice::Generation() {
    return S().generation;
}

std::string AudioDevice::DeviceName() {
    DeviceState& s = S();
    if (!s.device) return "";
    const ALCchar* n = alcGetString(s.device, ALC_DEVICE_SPECIFIER);
    return n ? n : "";
}

void AudioDevice::SetOutputName(std::string name) {
    S().outputName = std::move(name);
}

void AudioDevice::RecordPlay(const PlayRecord& record) {
    DeviceState& s = S();
    s.log[s.logCount % kPlayLogCapacity] = record;
    ++s.logCount;
}

std::size_t AudioDevice::PlayCount() {
    return S().logCount;
}

const AudioDevice::PlayRecord* AudioDevice::RecentPlay(std::size_t i) {
    DeviceState& s = S();
    if (i >= s.logCount || i >= kPlayLogCapacity) return nullptr;
    return &s.log[(s.logCount - 1 - i) % kPlayLogCapacity];
}

std::size_t AudioDevice::PlaysOf(const AudioClip* clip) {
    std::size_t n = 0;
    for (std::size_t i = 0; const PlayRecord* r = RecentPlay(i); ++i)
        if (r->clip == clip) ++n;
    return n;
}

void AudioDevice::ClearPlayLog() {
    S().logCount = 0;
}

} // namespace th
