/*
 * Builds PCM WAV data in memory and gives a test a folder of its own to write files into. MakeWav
 * synthesises the samples first, since the header needs their size, and returns both as one byte
 * vector. A test can use that vector directly or pass it to WriteFile, with a path under a
 * ScratchDir when the file should vanish with the fixture.
 */
#pragma once
// Small clips and asset folders for the audio tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace th::audiotest {

// A WAV file's bytes: PCM of `bits` (8 or 16), `channels`, `seconds` of a
// 440 Hz tone at `rate`.
inline std::vector<std::uint8_t> MakeWav(int bits = 16, int channels = 1, int rate = 22050, float seconds = 0.25f,
                                         int format = 1) {
    // The fraction is dropped: 0.25 s at 22050 Hz is 5512.5, so 5512 frames are made.
    const int frames = static_cast<int>(seconds * static_cast<float>(rate));
    const int bytesPerSample = bits / 8;
    std::vector<std::uint8_t> data;
    for (int i = 0; i < frames; ++i) {
        const double s = 0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 16) {
                const auto v = static_cast<std::int16_t>(s * 32767);
                data.push_back(static_cast<std::uint8_t>(v & 0xff));
                data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
            } else {
                // 8-bit WAV samples are unsigned around 128, so a swing of -0.5 to 0.5 becomes
                // about 64 to 191.
                for (int b = 0; b < bytesPerSample; ++b)
                    data.push_back(static_cast<std::uint8_t>(b == bytesPerSample - 1 ? 128 + s * 127 : 0));
            }
        }
    }
    std::vector<std::uint8_t> out;
    // Sized once: gcc 12 at -O3 misreads the first growth of an empty vector
    // as an overflow (-Wstringop-overflow).
    out.reserve(44 + data.size());
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xff));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
    u32(static_cast<std::uint32_t>(36 + data.size()));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    // Only the header takes the format; the samples are PCM whatever it says.
    u16(static_cast<std::uint16_t>(format));
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * bytesPerSample));
    u16(static_cast<std::uint16_t>(channels * bytesPerSample));
    u16(static_cast<std::uint16_t>(bits));
    tag("data");
    u32(static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on file when the
    // function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder removed with the fixture.
struct ScratchDir {
    std::filesystem::path path;
    // The process id keeps test processes running side by side out of each other's folder; within
    // one process the stem must tell them apart.
    explicit ScratchDir(const std::string& stem)
        : path(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        // With an error code remove_all reports failure without throwing a filesystem error out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace th::audiotest
