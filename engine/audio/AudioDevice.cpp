#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>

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
