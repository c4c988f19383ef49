/*
 * Builds sound files in memory, or reads them from disk, and checks what the clip decoder makes of
 * them: channel count, rate, length and samples when the data is good, no clip and one named error
 * when it is not. The WAV cases start from a generated tone and then shorten it or overwrite
 * header bytes, so their offsets rest on the usual 44-byte header. The last test goes through the
 * asset loader instead, which depends on a static root folder that has to be put back afterwards.
 */
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"

namespace th {
namespace {

using audiotest::MakeWav;

TEST(AudioClip, ReadsPcmWavOfEitherWidthAndLayout) {
    struct Case {
        int bits, channels, rate;
    } cases[] = {{16, 1, 22050}, {16, 2, 44100}, {8, 1, 11025}, {8, 2, 22050}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
        const auto bytes = MakeWav(c.bits, c.channels, c.rate, 0.5f);
        auto clip = AudioClip::FromWav(bytes.data(), bytes.size(), "tone.wav");
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_NEAR(clip->length(), 0.5f, 0.001f);
        // 440 Hz at half scale: the peak is about half of full scale, whatever the width.
        int peak = 0;
        // Half of 32768 is 16384. An 8-bit sample moves in steps of 256 once widened to 16 bits,
        // so the tolerance of 600 leaves room for about two such steps.
        for (std::int16_t s : clip->pcm())
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_NEAR(peak, 16384, 600);
    }
}

TEST(AudioClip, AFileCutShortKeepsTheSamplesItHas) {
    auto bytes = MakeWav(16, 1, 22050, 0.5f);
    // The header takes 44 bytes and each mono 16-bit sample two, so 2205 samples remain, 0.1 s at
    // 22050 Hz.
    bytes.resize(44 + 2 * 2205); // a tenth of a second of the half its header promises
    auto clip = AudioClip::FromWav(bytes.data(), bytes.size(), "cut.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 2205u);
}

TEST(AudioClip, ReadsOggVorbis) {
    // The shipped music is Vorbis; decoding it is what the game does at start.
    auto clip = AudioClip::LoadFile(std::string(TH_ASSETS_DIR) + "/Sounds/Musics/Island.ogg");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_NEAR(clip->length(), 24.0f, 0.05f);
}

// Bytes that are not a clip each give one error naming the file and the fault.
TEST(AudioClip, MalformedDataIsNamedAndGivesNoClip) {
    auto wav = MakeWav();
    // Both helpers take the bytes by value, so every case alters its own copy and wav stays whole
    // for the next one.
    auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(n);
        return b;
    };
    auto withByte = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    // The cuts follow the header layout: 24 bytes end four bytes into the fmt chunk's body, 36 end
    // just before the data chunk. Byte 22 is the low byte of the channel count, and 24 and 25 are
    // the low half of the sample rate.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* fault;
        bool ogg = false;
    } cases[] = {
        {"empty.wav", {}, "no RIFF/WAVE header"},
        {"text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "no RIFF/WAVE header"},
        {"cut.wav", cut(wav, 24), "a truncated fmt chunk"},
        {"nodata.wav", cut(wav, 36), "no data chunk"},
        {"float.wav", MakeWav(16, 1, 22050, 0.1f, 3), "WAV format 3"},
        {"wide.wav", MakeWav(24, 1, 22050, 0.1f), "24-bit samples"},
        {"six.wav", withByte(wav, 22, 6), "6 channels"},
        {"norate.wav", withByte(withByte(wav, 24, 0), 25, 0), "a sample rate of 0"},
        {"empty.ogg", {}, "no Ogg header", true},
        {"garbage.ogg", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9}, "does not decode as Vorbis", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case starts the error count at zero.
        LogCapture log;
        auto clip = c.ogg ? AudioClip::FromOgg(c.bytes.data(), c.bytes.size(), c.name)
                          : AudioClip::FromWav(c.bytes.data(), c.bytes.size(), c.name);
        EXPECT_FALSE(clip);
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_NE(log.Entries()[0].text.find(c.name), std::string::npos) << log.Entries()[0].text;
        EXPECT_NE(log.Entries()[0].text.find(c.fault), std::string::npos) << log.Entries()[0].text;
    }
}

TEST(AudioClip, FoldersLoadClipsByNameAndSkipTheBrokenOne) {
    audiotest::ScratchDir dir("th-audio-clips");
    audiotest::WriteFile(dir.path / "Sounds/Effects/Knock.wav", MakeWav(16, 1, 22050, 0.1f));
    audiotest::WriteFile(dir.path / "Sounds/Effects/Broken.wav", {'R', 'I', 'F', 'F', 0, 0});
    std::filesystem::copy_file(std::string(TH_ASSETS_DIR) + "/Sounds/Musics/Island.ogg",
                               dir.path / "Sounds/Effects/Tune.ogg");
    const std::string root = Assets::Root();
    Assets::SetRoot(dir.path.string());
    LogCapture log;
    const auto clips = Assets::LoadAll<AudioClip>("Sounds/Effects");
    // Restored before the checks, so a failed one cannot leave later tests with the scratch folder
    // as their root.
    Assets::SetRoot(root);

    EXPECT_EQ(clips.size(), 2u);
    EXPECT_TRUE(clips.count("Knock"));
    EXPECT_TRUE(clips.count("Tune"));
    EXPECT_TRUE(log.Contains("Broken.wav: expected a sound clip, got no RIFF/WAVE header", LogLevel::Error));
}

} // namespace
} // namespace th
