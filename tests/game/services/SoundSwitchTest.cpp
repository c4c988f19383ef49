// The effects switch as the sound manager reads it at every effect: a change
// is heard at the next one, however it reached the store, and a steady run
// of effects costs no allocation.
#include "engine/audio/AudioDevice.h"
#include "engine/storage/Prefs.h"
#include "tests/game/GameFixture.h"
#include "tests/support/CountingAllocator.h"

namespace th::test {
namespace {

class SoundSwitchTest : public ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        config->SoundEffect = true;
        scene().BeginDeferAwake();
        QLManager* m = AddServices();
        sound = scene().CreateObject("Sound", &m->object())->AddComponent<SoundManager>();
        scene().EndDeferAwake();
        Frame();
    }
    std::size_t HitsAfterOneSwing() {
        const std::size_t before = AudioDevice::PlaysOf(sound->resources()->Effect("Hit"));
        sound->PlayEffect("Hit", 0.8f);
        Frames(20); // past the repeat delay
        return AudioDevice::PlaysOf(sound->resources()->Effect("Hit")) - before;
    }
    SoundManager* sound = nullptr;
};

TEST_F(SoundSwitchTest, TheNextEffectFollowsTheSwitchHoweverItChanged) {
    AudioDevice::ClearPlayLog();
    QLDataManager& data = *QLManager::instance->dataManager();
    EXPECT_EQ(HitsAfterOneSwing(), 1u);
    data.ToggleSoundEffect();
    EXPECT_EQ(HitsAfterOneSwing(), 0u) << "toggled off from the settings screen";
    data.ToggleSoundEffect();
    EXPECT_EQ(HitsAfterOneSwing(), 1u) << "and on again";
    Prefs::SetInt("SOUNDEFFECT1", 0);
    EXPECT_EQ(HitsAfterOneSwing(), 0u) << "written to the store directly";
    Prefs::DeleteAll();
    EXPECT_EQ(HitsAfterOneSwing(), 1u) << "a cleared store reads the default, on";
}

TEST_F(SoundSwitchTest, SteadyEffectsAllocateNothing) {
    for (int i = 0; i < 5; ++i)
        HitsAfterOneSwing();
    AllocationCounter counter;
    std::size_t hits = 0;
    for (int i = 0; i < 20; ++i)
        hits += HitsAfterOneSwing();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(hits, 20u);
}

} // namespace
} // namespace th::test
