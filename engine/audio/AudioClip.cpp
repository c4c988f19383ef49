/*
 * Decodes WAV and Ogg Vorbis files into 16-bit samples in memory and hands them to OpenAL when a
 * buffer is first asked for. LoadFile picks the decoder by extension, and both decoders end in
 * FromPcm or log an error and return null. Loading needs no audio device. DeviceBuffer stores the
 * buffer together with the device generation it was made in, and both it and the destructor trust
 * the number only while that generation is current.
 */
#include "engine/audio/AudioClip.h"

#include <AL/al.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioVoicePool.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace th {
namespace {

// Assembles the bytes lowest first, so it works at unaligned addresses and on any host: 44 AC 00
// 00 in hex gives 44100. The caller must have checked that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::unique_ptr<AudioClip> Fail(const std::string& name, const std::string& what) {
    Log::Error(name + ": expected a sound clip, got " + what);
    return nullptr;
}

// Changes only ASCII letters, so the result does not depend on the locale and bytes of UTF-8 names
// pass through.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Clip files of the asset folders load as AudioClip assets.
const bool g_registered = [] {
    // One loader serves both extensions, since LoadFile looks at the extension again; the lambda
    // widens the result to an Asset pointer.
    auto loader = [](const std::string& file) -> std::unique_ptr<Asset> { return AudioClip::LoadFile(file); };
    Assets::RegisterLoader(".wav", loader);
    Assets::RegisterLoader(".ogg", loader);
    return true;
}();

} // namespace

AudioClip::~AudioClip() {
    // After a change of generation the old number may belong to another clip's buffer, so it must
    // not be deleted then.
    if (buffer_ && bufferGeneration_ == AudioDevice::Generation() && AudioDevice::IsOpen()) {
        // OpenAL refuses to delete a buffer a voice still holds.
        AudioVoicePool::Forget(buffer_);
        alDeleteBuffers(1, &buffer_);
    }
}

// Takes interleaved samples and checks nothing. Channels should be 1 or 2, because DeviceBuffer
// treats everything but 2 as mono.
std::unique_ptr<AudioClip> AudioClip::FromPcm(std::vector<std::int16_t> pcm, int channels, int frequency) {
    auto clip = std::make_unique<AudioClip>();
    clip->pcm_ = std::move(pcm);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::LoadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(file, "a file that cannot be opened");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t dot = file.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : Lower(file.substr(dot));
    if (ext == ".ogg") return FromOgg(bytes.data(), bytes.size(), file);
    // Any extension other than .ogg, or none, comes here and is judged by its header.
    return FromWav(bytes.data(), bytes.size(), file);
}

std::unique_ptr<AudioClip> AudioClip::FromWav(const std::uint8_t* data, std::size_t size, const std::string& name) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(name, "no RIFF/WAVE header");
    int format = 0, channels = 0, bits = 0;
    std::uint32_t frequency = 0;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
    std::size_t at = 12;
    // Each chunk has an 8-byte header of tag and size. The loop condition also keeps `left` from
    // wrapping below zero.
    while (at + 8 <= size) {
        const std::uint32_t chunk = ReadU32(data + at + 4);
        const std::uint8_t* body = data + at + 8;
        const std::size_t left = size - at - 8;
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            // The fields read below reach up to byte 15 of the body, hence the minimum of 16.
            if (chunk < 16 || chunk > left) return Fail(name, "a truncated fmt chunk");
            format = ReadU16(body);
            channels = ReadU16(body + 2);
            frequency = ReadU32(body + 4);
            bits = ReadU16(body + 14);
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            samples = body;
            // A data chunk cut short (a file truncated in transit) keeps what is there.
            sampleBytes = chunk > left ? left : chunk;
            // The walk ends at the first data chunk, so a fmt chunk has to come before it.
            break;
        }
        if (chunk > left) break;
        // A 5-byte chunk at offset 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        at += 8 + chunk + (chunk & 1u); // chunks are padded to even sizes
    }
    if (!format) return Fail(name, "no fmt chunk");
    if (format != 1) return Fail(name, "WAV format " + std::to_string(format) + " (only PCM is read)");
    if (channels != 1 && channels != 2) return Fail(name, std::to_string(channels) + " channels (1 or 2 are read)");
    if (bits != 8 && bits != 16) return Fail(name, std::to_string(bits) + "-bit samples (8 or 16 are read)");
    if (frequency < 1000 || frequency > 192000) return Fail(name, "a sample rate of " + std::to_string(frequency));
    if (!samples) return Fail(name, "no data chunk");
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
    // give 2 frames.
    const std::size_t frames = sampleBytes / frameBytes;
    if (frames == 0) return Fail(name, "no samples");
    std::vector<std::int16_t> pcm(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        pcm[i] = bits == 16 ? static_cast<std::int16_t>(ReadU16(samples + 2 * i))
                            : static_cast<std::int16_t>((int(samples[i]) - 128) * 256);
    }
    return FromPcm(std::move(pcm), channels, static_cast<int>(frequency));
}

std::unique_ptr<AudioClip> AudioClip::FromOgg(const std::uint8_t* data, std::size_t size, const std::string& name) {
    if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return Fail(name, "no Ogg header");
    // The decoder takes the length as an int, so a larger size would not survive the cast.
    if (size > 0x7fffffffu) return Fail(name, "a file too large");
    int channels = 0, frequency = 0;
    short* out = nullptr;
    // Returns the frames per channel, or a negative number on failure. The samples are allocated
    // with malloc, so each path below has to release them with free.
    const int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &frequency, &out);
    if (frames <= 0 || !out) {
        std::free(out);
        return Fail(name, "Ogg data that does not decode as Vorbis");
    }
    if (channels != 1 && channels != 2) {
        std::free(out);
        return Fail(name, std::to_string(channels) + " channels (1 or 2 are read)");
    }
    std::vector<std::int16_t> pcm(out, out + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    std::free(out);
    return FromPcm(std::move(pcm), channels, frequency);
}

// Returns 0 when there is no device or it refuses the samples. Nothing is remembered in that case,
// so the next call tries again.
std::uint32_t AudioClip::DeviceBuffer() const {
    if (!AudioDevice::Open()) return 0;
    if (buffer_ && bufferGeneration_ == AudioDevice::Generation()) return buffer_;
    buffer_ = 0;
    // Clears an error left by earlier OpenAL calls, which the check below would otherwise blame on
    // alGenBuffers.
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    // OpenAL copies the samples; pcm_ is kept so they can be uploaded again for a later device
    // generation.
    alBufferData(b, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm_.data(),
                 static_cast<ALsizei>(pcm_.size() * sizeof(std::int16_t)), frequency_);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        Log::Error(name() + ": the audio device refused the clip's samples");
        return 0;
    }
    buffer_ = b;
    bufferGeneration_ = AudioDevice::Generation();
    return buffer_;
}

} // namespace th
