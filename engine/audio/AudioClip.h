#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Asset.h"

namespace th {

// A decoded sound: 16-bit samples, mono or stereo, kept in memory and handed
// to the audio device once it exists. WAV (PCM 8/16-bit) and OGG Vorbis
// files in the asset folders load as clips ("Sounds/Effects/Hit" ->
// assets/Sounds/Effects/Hit.wav or .ogg).
class AudioClip : public Asset {
public:
    ~AudioClip() override;

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Sample frames (one sample per channel each).
    std::size_t samples() const { return channels_ ? pcm_.size() / static_cast<std::size_t>(channels_) : 0; }
    float length() const { return frequency_ ? static_cast<float>(samples()) / static_cast<float>(frequency_) : 0.0f; }
    const std::vector<std::int16_t>& pcm() const { return pcm_; }

    // Decodes a file by its extension (.wav, .ogg); nullptr after one error
    // naming the file and what was wrong.
    static std::unique_ptr<AudioClip> LoadFile(const std::string& file);
    // Decoders over bytes in memory; `name` is what errors call the data.
    static std::unique_ptr<AudioClip> FromWav(const std::uint8_t* data, std::size_t size, const std::string& name);
    static std::unique_ptr<AudioClip> FromOgg(const std::uint8_t* data, std::size_t size, const std::string& name);
    // A clip from samples already decoded (tools, tests).
    static std::unique_ptr<AudioClip> FromPcm(std::vector<std::int16_t> pcm, int channels, int frequency);

    // The device's buffer for this clip, made on first use; 0 without a device.
    std::uint32_t DeviceBuffer() const;

private:
    std::vector<std::int16_t> pcm_;
    int channels_ = 0;
    int frequency_ = 0;
    mutable std::uint32_t buffer_ = 0;
    mutable std::uint64_t bufferGeneration_ = 0; // the device the buffer belongs to
};

} // namespace th
