/*
 * Drives sources through a scene and checks them from three sides: the state a source reports, the
 * device's log of plays, and the samples that come out. The output device, its play log and the
 * listener are static and shared by the tests, so each test resets what it relies on. Playback
 * advances in real time on the mixer's thread, which is why some tests sleep instead of running
 * frames. The last pair runs this binary again as a child process, because the output driver is
 * fixed once the library has started.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AudioTestSupport.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "tests/support/CountingAllocator.h"

namespace th {
namespace {

// The caller owns the clip. Sources are handed a bare pointer or a reference to it, so it has to
// stay alive while they play it.
std::unique_ptr<AudioClip> Tone(float seconds) {
    const auto bytes = audiotest::MakeWav(16, 1, 22050, seconds);
    return AudioClip::FromWav(bytes.data(), bytes.size(), "tone.wav");
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The test framework builds a new fixture for each test, so the scene, source and clips start
// fresh. The clock, play log and listener outlive it, so SetUp resets them. The listener starts at
// the origin with the identity rotation, as glm's constructor takes w first.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        AudioDevice::ClearPlayLog();
        AudioListener::Set(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        source = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
    }
    Scene scene;
    AudioSource* source = nullptr;
    std::unique_ptr<AudioClip> longClip = Tone(8.0f);
    std::unique_ptr<AudioClip> shortClip = Tone(0.1f);
};

TEST_F(AudioSourceTest, HeadlessRunsReachTheNullOutput) {
    source->clip = longClip.get();
    source->Play();
    // Asserted after Play because playing is what opens the device on demand.
    ASSERT_TRUE(AudioDevice::IsOpen()) << "ALSOFT_DRIVERS=null opens a device without a sound card";
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, PauseKeepsThePositionAndPlayRestarts) {
    source->clip = longClip.get();
    source->loop = true;
    source->Play();
    // Moved well away from zero, so that a resume can be told from a restart: after UnPause the
    // time has to be near 3 s, after Play below 0.5 s.
    source->SetTime(3.0f);
    source->Pause();
    const float paused = source->time();
    EXPECT_NEAR(paused, 3.0f, 0.1f);
    Sleep(120);
    EXPECT_FLOAT_EQ(source->time(), paused) << "a paused clip does not move";
    EXPECT_FALSE(source->isPlaying());

    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    Sleep(60);
    EXPECT_GE(source->time(), paused) << "resuming goes on from where it paused, not from the start";
    // The bound is loose because the clip runs on in real time: the sleep accounts for 0.06 s and
    // the rest allows for a busy machine.
    EXPECT_LT(source->time(), paused + 1.0f);

    source->Play();
    EXPECT_LT(source->time(), 0.5f) << "Play starts the clip over";
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipWithoutStoppingIt) {
    source->clip = longClip.get();
    source->loop = true;
    source->volume = 0.5f;
    source->Play();
    source->PlayOneShot(*shortClip, 0.5f);
    source->PlayOneShot(*shortClip);
    EXPECT_TRUE(source->isPlaying()) << "one-shots leave the clip playing";

    ASSERT_EQ(AudioDevice::PlayCount(), 3u);
    // RecentPlay counts back from the newest entry, so with three plays logged index 2 is the
    // looping clip that started first.
    const auto* last = AudioDevice::RecentPlay(0);
    const auto* first = AudioDevice::RecentPlay(2);
    EXPECT_EQ(last->clip, shortClip.get());
    EXPECT_EQ(last->kind, AudioPlayKind::OneShot);
    EXPECT_EQ(last->source, source);
    // The logged volume is the source's times the one-shot's own: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(AudioDevice::RecentPlay(1)->volume, 0.25f);
    EXPECT_EQ(first->clip, longClip.get());
    EXPECT_EQ(first->kind, AudioPlayKind::Play);
    EXPECT_TRUE(first->loop);
    EXPECT_EQ(AudioDevice::PlaysOf(shortClip.get()), 2u);
}

TEST_F(AudioSourceTest, SpatialSoundFadesToSilenceAtItsMaximumDistance) {
    source->spatialBlend = 1.0f;
    source->minDistance = 1.0f;
    source->maxDistance = 10.0f;
    // The fade is linear between the two distances: at 5.5 it is (10 - 5.5) / (10 - 1) = 0.5, at
    // 9.9 it is 0.1 / 9, about 0.011. Nearer than the minimum the gain stays 1, beyond the maximum
    // it stays 0.
    struct Case {
        float distance, gain;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {5.5f, 0.5f}, {9.9f, 0.011f}, {10.0f, 0.0f}, {40.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        source->transform().SetPosition(glm::vec3(0, 0, c.distance));
        EXPECT_NEAR(source->DistanceGain(glm::vec3(0.0f)), c.gain, 0.002f);
    }
    // A flat source is heard the same anywhere; half a blend keeps half the fade.
    source->transform().SetPosition(glm::vec3(0, 0, 40));
    source->spatialBlend = 0.0f;
    EXPECT_FLOAT_EQ(source->DistanceGain(glm::vec3(0.0f)), 1.0f);
    // At 40 the full fade would give 0, and half a blend lies midway between that and the flat
    // gain of 1.
    source->spatialBlend = 0.5f;
    EXPECT_FLOAT_EQ(source->DistanceGain(glm::vec3(0.0f)), 0.5f);
}

TEST_F(AudioSourceTest, AnAttachedSourceFollowsItsParentAndTheListener) {
    SceneObject* carrier = scene.CreateObject("Carrier");
    source->transform().SetParent(&carrier->transform(), false);
    source->spatialBlend = 1.0f;
    source->maxDistance = 10.0f;
    source->volume = 0.8f;
    carrier->transform().SetPosition(glm::vec3(30, 0, 0));
    EXPECT_FLOAT_EQ(source->EffectiveVolume(), 0.0f) << "out of reach of the listener at the origin";
    // The listener is now 1 unit from the carrier instead of 30. No frame runs between the two
    // checks, so the volume has to come from the current positions and not from a value stored by
    // an update.
    AudioListener::Set(glm::vec3(29, 0, 0), glm::quat(1, 0, 0, 0));
    EXPECT_FLOAT_EQ(source->EffectiveVolume(), 0.8f) << "the listener came within reach";
}

// A frame with music playing, a source that moves and one-shots fired every
// frame costs no allocation once each voice has played its clip once (the
// mixer's thread included).
TEST_F(AudioSourceTest, PlayingAndMovingAllocateNothingOnceWarm) {
    // Not a whole number of frames long, so as many one-shots overlap at
    // every frame and the voice pool stops growing after the first few.
    const std::unique_ptr<AudioClip> shortClip = Tone(0.09f);
    source->clip = longClip.get();
    source->loop = true;
    source->Play();
    auto* mover = scene.CreateObject("Mover")->AddComponent<AudioSource>();
    mover->spatialBlend = 1.0f;
    mover->maxDistance = 20.0f;
    int frame = 0;
    // The mover swings one unit to either side at a depth of 5, so it stays within its reach of 20
    // from the listener at the origin.
    auto step = [&] {
        mover->transform().SetPosition(glm::vec3(std::sin(0.1f * frame), 0, 5));
        mover->PlayOneShot(*shortClip);
        scene.Frame(1.0f / 60.0f);
        ++frame;
    };
    // At 60 frames a second the 0.09 s clip lasts 5.4 frames, so ten steps cover its whole length
    // before counting begins.
    for (int i = 0; i < 10; ++i)
        step();
    test::AllocationCounter counter;
    for (int i = 0; i < 60; ++i)
        step();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(source->isPlaying());
}

TEST(AudioDeviceTest, NoOutputRunsSilentWithOneLogLine) {
    // An earlier test may have left the device open. It is closed first so that the next Play has
    // to open one under the new name.
    AudioDevice::Close();
    AudioDevice::SetOutputName("no such output");
    Scene scene;
    auto* source = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
    auto clip = Tone(0.5f);
    source->clip = clip.get();
    AudioDevice::ClearPlayLog();
    {
        LogCapture log;
        source->Play();
        source->PlayOneShot(*clip);
        source->Pause();
        source->UnPause();
        scene.Frame(1.0f / 60.0f);
        EXPECT_FALSE(AudioDevice::IsOpen());
        EXPECT_TRUE(AudioDevice::IsSilent());
        // Counts entries of every level, so pausing, resuming or running a frame without a device
        // must not log anything either.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].text, "audio: no sound output device could be opened; the game runs silent");
        // The game above still sees what it asked for.
        EXPECT_TRUE(source->isPlaying());
        // Play and PlayOneShot are logged even without a device; Pause and UnPause add no entry.
        EXPECT_EQ(AudioDevice::PlayCount(), 2u);
        source->Play();
        EXPECT_EQ(log.Entries().size(), 1u) << "said once, not at every play";
    }
    // The name is static too, so it is reset for the tests that follow, and the silent state is
    // closed so that Play tries to open a device again.
    AudioDevice::SetOutputName("");
    AudioDevice::Close();
    source->Play();
    EXPECT_TRUE(AudioDevice::IsOpen()) << "the default output opens again after the missing one";
}

// What the wave output wrote: OpenAL Soft's "wave" driver saves the mix to a
// file. The driver is chosen when the library starts, so the playing happens
// in a child run of this binary with its own configuration.
TEST(AudioWaveOutput, DISABLED_ChildPlaysATone) {
    // The prefix in its name keeps this test out of ordinary runs; the test below asks for it
    // explicitly. The tone lasts 1 s and the wait half that, so it sounds until the device closes.
    Scene scene;
    auto* source = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
    auto clip = Tone(1.0f);
    source->clip = clip.get();
    source->Play();
    ASSERT_TRUE(AudioDevice::IsOpen());
    Sleep(500);
    AudioDevice::Close(); // closing the device finishes the file
}

TEST(AudioWaveOutput, WhatIsPlayedReachesTheWaveFile) {
    audiotest::ScratchDir dir("th-audio-wave");
    const auto wav = dir.path / "out.wav";
    const auto conf = dir.path / "alsoft.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the child reads it.
    std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav.string() << "\n";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The variables are set for the child alone. The filter names just the tone test, which also
    // keeps the child from running this one and starting children of its own.
    const std::string command = "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + conf.string() + "' '" + self +
                                "' --gtest_also_run_disabled_tests "
                                "--gtest_filter=AudioWaveOutput.DISABLED_ChildPlaysATone > /dev/null 2>&1";
    // The child exits with a nonzero status when one of its checks fails, so its failure shows up
    // here.
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(wav, std::ios::binary);
    ASSERT_TRUE(in) << "the wave driver wrote no file";
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u + 4000u) << "half a second of output at least";
    // The header's data follows; somewhere in it the tone is loud.
    std::size_t loud = 0;
    // Joins two bytes at a time, low byte first, into signed 16-bit samples. The bytes go through
    // an unsigned type so that a negative low byte cannot spill into the high one, and the bound
    // skips an odd byte at the end.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        if (std::abs(int(s)) > 3000) ++loud;
    }
    EXPECT_GT(loud, 1000u) << "the tone's samples were written, not silence";
}

} // namespace
} // namespace th
