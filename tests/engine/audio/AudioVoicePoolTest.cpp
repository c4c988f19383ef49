#include <AL/al.h>
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioVoicePool.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "tests/support/CountingAllocator.h"

namespace th {
namespace {

std::unique_ptr<AudioClip> Tone(float seconds) {
    const auto bytes = audiotest::MakeWav(16, 1, 22050, seconds);
    return AudioClip::FromWav(bytes.data(), bytes.size(), "tone.wav");
}

// One-shots of two sources over the shared voice pool, on a fresh device
// (so the pool starts empty).
class AudioVoicePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioDevice::Close();
        Time::Reset();
        AudioListener::Set(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
        a = scene.CreateObject("A")->AddComponent<AudioSource>();
        b = scene.CreateObject("B")->AddComponent<AudioSource>();
        ASSERT_TRUE(AudioDevice::Open());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            scene.Frame(1.0f / 60.0f);
    }
    Scene scene;
    AudioSource* a = nullptr;
    AudioSource* b = nullptr;
    std::unique_ptr<AudioClip> shortClip = Tone(0.1f);
    std::unique_ptr<AudioClip> otherClip = Tone(0.15f);
    std::unique_ptr<AudioClip> longClip = Tone(8.0f);
};

// A swing every half second: each hit finds the voice of the last one free
// again, so one voice serves them all and nothing is allocated after it.
TEST_F(AudioVoicePoolTest, RepeatedOneShotsReuseTheirVoiceAndAllocateNothing) {
    a->PlayOneShot(*shortClip);
    Frames(30);
    a->PlayOneShot(*shortClip);
    Frames(30);
    EXPECT_EQ(AudioVoicePool::Size(), 1) << "the finished voice was taken again";
    a->PlayOneShot(*shortClip);
    b->PlayOneShot(*shortClip);
    Frames(30);
    test::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        a->PlayOneShot(*shortClip);
        b->PlayOneShot(*shortClip);
        Frames(30);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(AudioVoicePool::Size(), 2) << "two at once need two voices, and never more";
}

TEST_F(AudioVoicePoolTest, APlayingVoiceIsCutOnlyWhenThePoolIsFull) {
    a->PlayOneShot(*longClip);
    for (int i = 0; i < 5; ++i) {
        b->PlayOneShot(*otherClip);
        Frames(20); // each finished before the next
    }
    EXPECT_EQ(AudioVoicePool::PlayingOf(a), 1) << "the long one-shot plays on";
    EXPECT_EQ(AudioVoicePool::Size(), 2) << "the short ones took the free voice, not the busy one";

    // Fill every voice with long one-shots: the pool grows to its capacity,
    // then the oldest makes way.
    for (int i = 0; i < AudioVoicePool::kCapacity - 1; ++i)
        b->PlayOneShot(*longClip);
    EXPECT_EQ(AudioVoicePool::Size(), AudioVoicePool::kCapacity);
    EXPECT_EQ(AudioVoicePool::PlayingOf(a), 1) << "full, but nothing had to make way yet";
    b->PlayOneShot(*longClip);
    EXPECT_EQ(AudioVoicePool::Size(), AudioVoicePool::kCapacity);
    EXPECT_EQ(AudioVoicePool::PlayingOf(a), 0) << "the oldest, a's, was cut";
    EXPECT_EQ(AudioVoicePool::PlayingOf(b), AudioVoicePool::kCapacity);
}

TEST_F(AudioVoicePoolTest, StopAndPauseReachOnlyTheSourcesOwnOneShots) {
    a->clip = longClip.get();
    a->loop = true;
    a->Play();
    a->PlayOneShot(*longClip);
    b->PlayOneShot(*longClip);
    ASSERT_EQ(AudioVoicePool::PlayingOf(a), 1);

    a->Pause();
    EXPECT_EQ(AudioVoicePool::PlayingOf(a), 0);
    EXPECT_EQ(AudioVoicePool::PlayingOf(b), 1);
    a->UnPause();
    EXPECT_EQ(AudioVoicePool::PlayingOf(a), 1) << "resumed with its clip";

    a->Stop();
    EXPECT_EQ(AudioVoicePool::PlayingOf(a), 0);
    EXPECT_EQ(AudioVoicePool::PlayingOf(b), 1) << "another source's one-shot plays on";

    // A source going away silences what it started.
    const AudioSource* gone = b;
    scene.DestroyImmediate(&b->object());
    EXPECT_EQ(AudioVoicePool::PlayingOf(gone), 0);
}

// A clip freed while a voice still holds it: the voice lets go, so its
// buffer is really deleted and nothing plays it any more.
TEST_F(AudioVoicePoolTest, AFreedClipIsLetGoByItsVoices) {
    auto clip = Tone(8.0f);
    a->PlayOneShot(*clip);
    const ALuint buffer = clip->DeviceBuffer();
    ASSERT_TRUE(alIsBuffer(buffer));
    clip.reset();
    EXPECT_FALSE(alIsBuffer(buffer));
    EXPECT_EQ(AudioVoicePool::PlayingOf(a), 0);
}

} // namespace
} // namespace th
