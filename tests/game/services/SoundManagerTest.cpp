/*
 * Plays effects and music by name through the sound manager, then checks the audio device's play
 * log, the sources the manager hands out and the captured log lines. AddSound builds the services
 * and must come before the helpers that look up clips or player data. An effect is tracked by its
 * clip name joined with an instance key, and that joined string finds its source again. Repeat
 * limits run on game time, so tests step frames to get past them.
 */
#include <chrono>
#include <thread>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "tests/game/GameFixture.h"

namespace th::test {
namespace {

// The services object with its sound manager, over the game's own clips.
class SoundManagerTest : public ServicesEnvironment {
protected:
    // The play log belongs to the audio device and not to the scene, so it is cleared here to keep
    // plays of an earlier test out of the counts.
    void SetUp() override {
        ServicesEnvironment::SetUp();
        config->SoundEffect = true;
        config->SoundMusic = true;
        AudioDevice::ClearPlayLog();
    }

    // The two names are set while awake is deferred, so the manager has them by the time it
    // awakes. Launch music is not heard until the first Frame, which runs the start step. The
    // empty defaults leave out launch music and the button sound.
    SoundManager* AddSound(const std::string& music = "", const std::string& button = "") {
        scene().BeginDeferAwake();
        QLManager* m = AddServices();
        SceneObject* holder = scene().CreateObject("Sound", &m->object());
        sound = holder->AddComponent<SoundManager>();
        sound->musicOnStart = music;
        sound->buttonEffect = button;
        scene().EndDeferAwake();
        return sound;
    }
    // Looks the data manager up on each call, so after a scene is rebuilt it returns the new one.
    QLDataManager& data() { return *QLManager::instance->dataManager(); }
    AudioClip* Effect(const char* name) { return sound->resources()->Effect(name); }
    AudioClip* Music(const char* name) { return sound->resources()->Music(name); }

    SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, LoadsTheGamesClipsAtCreation) {
    // The loader's lines belong to this log category, which must be on before AddSound because the
    // clips load during creation.
    config->activeLogs = QLLogCategories::Resources;
    LogCapture log;
    AddSound();
    SoundResourcesManager* rc = sound->resources();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->object().name(), "SoundResourcesManager");
    // The test adds no such object: the sound manager creates it as its own child.
    EXPECT_EQ(&rc->transform().parent()->object(), &sound->object());
    for (const char* name : {"Hit", "Pickup", "Gather", "Place", "Build", "Button"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(rc->Effect(name), nullptr);
        EXPECT_GT(rc->Effect(name)->length(), 0.01f);
        EXPECT_LT(rc->Effect(name)->length(), 2.0f) << "effects stay short";
    }
    ASSERT_NE(rc->Music("Island"), nullptr);
    EXPECT_TRUE(log.Contains("[Varnic - Ressource Loader] [Sounds/Effects] : 6 AudioClip load !", LogLevel::Info));
    EXPECT_TRUE(log.Contains("[Varnic - Ressource Loader] [Sounds/Musics] : 1 AudioClip load !", LogLevel::Info));
}

TEST_F(SoundManagerTest, RepeatsOfOneInstanceKeyAreDroppedWithinTheirDelta) {
    AddSound();
    Frame();
    sound->PlayEffect("Hit");
    sound->PlayEffect("Hit");
    EXPECT_EQ(AudioDevice::PlaysOf(Effect("Hit")), 1u) << "the same clip and key in one frame plays once";

    sound->PlayEffect("Hit", 1.0f, "tree-2");
    EXPECT_EQ(AudioDevice::PlaysOf(Effect("Hit")), 2u) << "another key is another instance";
    AudioSource* plain = sound->GetEffectAudioSource("Hit");
    // The lookup key is the clip name followed directly by the instance key: Hit and tree-2 make
    // Hittree-2. With an empty key it is just Hit.
    AudioSource* keyed = sound->GetEffectAudioSource("Hittree-2");
    ASSERT_TRUE(plain && keyed);
    EXPECT_NE(plain, keyed) << "each instance has its own source";
    EXPECT_EQ(plain->object().name(), "AudioSourceEffects-Hit");
    EXPECT_EQ(AudioDevice::RecentPlay(0)->source, keyed);
    EXPECT_EQ(AudioDevice::RecentPlay(0)->kind, AudioPlayKind::OneShot);

    Frames(2); // 0.033 s of game time: past the default 0.03
    sound->PlayEffect("Hit");
    EXPECT_EQ(AudioDevice::PlaysOf(Effect("Hit")), 3u);
    EXPECT_EQ(sound->GetEffectAudioSource("Hit"), plain) << "the instance keeps its source";

    // A longer delta, in game time: a stopped clock keeps it throttled.
    sound->PlayEffect("Pickup", 1.0f, "", 0.5f);
    // With the time scale at 0, sixty frames add no game time, so the second Pickup is still 0 s
    // after the first and is dropped.
    Time::SetTimeScale(0);
    Frames(60);
    sound->PlayEffect("Pickup", 1.0f, "", 0.5f);
    Time::SetTimeScale(1);
    EXPECT_EQ(AudioDevice::PlaysOf(Effect("Pickup")), 1u);
    // 31 frames of 1/60 s make about 0.517 s, just past the 0.5 s delta.
    Frames(31);
    sound->PlayEffect("Pickup", 1.0f, "", 0.5f);
    EXPECT_EQ(AudioDevice::PlaysOf(Effect("Pickup")), 2u);
}

TEST_F(SoundManagerTest, EffectsFollowTheFeatureAndTheSwitch) {
    struct Case {
        const char* name;
        bool offered;
        bool switchedOn;
        std::size_t plays;
    } cases[] = {{"offered and on", true, true, 1}, {"switched off", true, false, 0}, {"not offered", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the switch stored by the case before. The default is on, so the single toggle
        // below is sure to turn it off.
        Prefs::DeleteAll();
        DestroyScene();
        config->SoundEffect = c.offered;
        AddSound();
        if (!c.switchedOn) data().ToggleSoundEffect();
        AudioDevice::ClearPlayLog();
        LogCapture log;
        sound->PlayEffect("Gather");
        // An unknown name logs an error only if the call gets as far as looking up the clip. With
        // effects off it returns earlier, so the error is expected in the first case alone.
        sound->PlayEffect("Nope");
        EXPECT_EQ(AudioDevice::PlayCount(), c.plays);
        EXPECT_EQ(log.Contains("[SOUNDMANAGER] EFFECT NOT FOUND Nope", LogLevel::Error), c.plays > 0)
            << "switched-off calls are ignored silently";
    }
}

TEST_F(SoundManagerTest, UnknownNamesAreLoggedAndPlayNothing) {
    AddSound();
    sound->PlayMusic("Island");
    // Cleared after Island has started, so the expected count of 0 covers just the calls that
    // follow.
    AudioDevice::ClearPlayLog();
    LogCapture log;
    sound->PlayEffect("Thunder");
    sound->PlayMusic("Opera");
    // Hit is a real clip, but it has not been played here, so there is no looping source to pause.
    sound->PauseEffect("Hit");
    EXPECT_EQ(sound->GetEffectAudioSource("Thunder"), nullptr);
    EXPECT_EQ(AudioDevice::PlayCount(), 0u);
    EXPECT_TRUE(log.Contains("[SOUNDMANAGER] EFFECT NOT FOUND Thunder", LogLevel::Error));
    EXPECT_TRUE(log.Contains("[SOUNDMANAGER] MUSIC NOT FOUND Opera", LogLevel::Error));
    EXPECT_TRUE(log.Contains("[SOUNDMANAGER] EFFECT NOT FOUND OR NOT LOOPING Hit", LogLevel::Error));
    EXPECT_EQ(sound->musicSource()->clip.Get(), Music("Island")) << "a missing music leaves the music as it was";
    EXPECT_TRUE(sound->musicSource()->isPlaying());
}

TEST_F(SoundManagerTest, MusicPausesAndResumesWhereItWas) {
    AddSound("Island");
    Frame(); // the start step plays the launch music
    AudioSource* music = sound->musicSource();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->object().name(), "AudioSourceMusics");
    EXPECT_EQ(music->clip.Get(), Music("Island"));
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(music->isPlaying());
    // Far enough from the start that music restarted at 0 would fail the checks below.
    music->SetTime(7.0f);

    // The player's switch, as the settings screen flips it.
    data().ToggleSoundMusic();
    // The toggle changes the stored switch; this call makes the music follow it, pausing or
    // resuming as needed.
    sound->CheckStartStopMusic();
    EXPECT_FALSE(music->isPlaying());
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_NEAR(music->time(), 7.0f, 0.1f);
    sound->UnPauseMusic();
    EXPECT_FALSE(music->isPlaying()) << "an advert closing does not bring back music the player turned off";
    data().ToggleSoundMusic();
    sound->CheckStartStopMusic();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GE(music->time(), 7.0f) << "resumed where it was, not from the start";
    EXPECT_LT(music->time(), 8.0f);

    // Around an advert.
    sound->PauseMusic();
    const float at = music->time();
    EXPECT_FALSE(music->isPlaying());
    sound->UnPauseMusic();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GE(music->time(), at);

    // Unlike a pause, a stop also takes the clip off the source, though the source itself remains.
    sound->StopMusic();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(music->clip);
}

TEST_F(SoundManagerTest, MusicOffAtLaunchStartsWhenSwitchedOn) {
    // Stored before the manager exists, so the start step already finds music switched off and
    // creates no source.
    Prefs::SetInt("SOUNDMUSIC1", 0);
    AddSound("Island");
    Frame();
    EXPECT_EQ(sound->musicSource(), nullptr) << "no music while it is off";
    data().ToggleSoundMusic();
    // Nothing is paused here that could be resumed, so the manager has to start the launch music
    // it was given by name.
    sound->CheckStartStopMusic();
    ASSERT_NE(sound->musicSource(), nullptr);
    EXPECT_TRUE(sound->musicSource()->isPlaying());
    EXPECT_EQ(sound->musicSource()->clip.Get(), Music("Island"));
}

TEST_F(SoundManagerTest, LoopingEffectsPauseAndResumeByInstanceKey) {
    AddSound();
    // This overload takes volume, pitch, loop and instance key. A looping effect is logged as
    // Play, not as the OneShot of a plain effect, and can be paused by its full key, Gatherwind.
    sound->PlayEffect("Gather", 0.6f, 1.5f, true, "wind");
    AudioSource* s = sound->GetEffectAudioSource("Gatherwind");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->volume, 0.6f);
    EXPECT_FLOAT_EQ(s->pitch, 1.5f);
    EXPECT_EQ(AudioDevice::RecentPlay(0)->kind, AudioPlayKind::Play);
    EXPECT_TRUE(s->isPlaying());
    sound->PauseEffect("Gatherwind");
    EXPECT_TRUE(s->isPaused());
    sound->UnPauseEffect("Gatherwind");
    EXPECT_TRUE(s->isPlaying());

    LogCapture log;
    sound->PlayEffect("Hit");
    sound->PauseEffect("Hit");
    EXPECT_TRUE(log.Contains("[SOUNDMANAGER] EFFECT NOT FOUND OR NOT LOOPING Hit", LogLevel::Error))
        << "a one-shot effect is not paused";
}

TEST_F(SoundManagerTest, SpatialEffectsRideOnTheirObject) {
    AddSound();
    SceneObject* tree = scene().CreateObject("Tree");
    tree->transform().SetPosition(glm::vec3(4, 0, 0));
    // The arguments after the name are volume, pitch, the object to ride on, the maximum distance,
    // loop and instance key.
    sound->PlayEffect("Hit", 1.0f, 1.0f, tree, 6.0f, false, "tree");
    AudioSource* s = sound->GetEffectAudioSource("Hittree");
    ASSERT_NE(s, nullptr);
    // As a child of the tree the source moves with it. At x = 100 it is 100 units from a listener
    // at the origin, far beyond the maximum of 6, so its gain is 0.
    EXPECT_EQ(&s->transform().parent()->object(), tree);
    EXPECT_EQ(s->transform().position(), glm::vec3(4, 0, 0)) << "at the object's origin";
    EXPECT_FLOAT_EQ(s->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(s->maxDistance, 6.0f);
    tree->transform().SetPosition(glm::vec3(100, 0, 0));
    EXPECT_FLOAT_EQ(s->DistanceGain(glm::vec3(0.0f)), 0.0f) << "beyond its maximum distance";

    // The object goes (a gathered tree), and its source with it: the next
    // play of that instance gets a new source rather than nothing.
    DestroyImmediate(tree);
    // Two frames, about 0.033 s, also pass the default repeat delta of 0.03 s, so the next play is
    // not dropped as a repeat.
    Frames(2);
    // The joined key is Hittree again, so the manager must notice that the source it had under
    // that key was destroyed.
    sound->PlayEffect("Hit", 1.0f, "tree");
    AudioSource* again = sound->GetEffectAudioSource("Hittree");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(AudioDevice::RecentPlay(0)->source, again);
}

TEST_F(SoundManagerTest, ButtonsClickWithTheButtonEffect) {
    AddSound("", "Button");
    auto* button = scene().CreateObject("Play")->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Goes through the pointer handler instead of onClick.Invoke, so the button's interactable
    // state counts. The test attaches no sound to the button itself.
    button->OnPointerClick(PointerEventData{});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(AudioDevice::PlaysOf(Effect("Button")), 1u);

    button->SetInteractable(false);
    // Three frames, 0.05 s, pass the repeat delta, so the silence that follows comes from the
    // disabled button and not from the throttle.
    Frames(3);
    button->OnPointerClick(PointerEventData{});
    EXPECT_EQ(AudioDevice::PlaysOf(Effect("Button")), 1u) << "a disabled button is silent";

    DestroyImmediate(&sound->object());
    button->SetInteractable(true);
    button->OnPointerClick(PointerEventData{}); // no listener left behind
    // The click while disabled did not count, and this one still reaches the button's own listener
    // after the sound manager has gone: 1 becomes 2.
    EXPECT_EQ(clicks, 2);
}

} // namespace
} // namespace th::test
