// The game's own moments that make a sound: a swing hitting a source, the
// source giving way, its pickups landing.
#include "engine/audio/AudioDevice.h"
#include "tests/game/resources/ResourcesFixture.h"

namespace th::test {
namespace {

class SoundWiringTest : public ResourcesFixture {
protected:
    // The play log belongs to the device, not to a test, so it is cleared last: sounds made while
    // the services and stock are set up cannot count towards a test.
    void SetUp() override {
        ResourcesFixture::SetUp();
        config->SoundEffect = true;
        scene().BeginDeferAwake();
        QLManager* m = AddServices();
        sound = scene().CreateObject("Sound", &m->object())->AddComponent<SoundManager>();
        scene().EndDeferAwake();
        BuildStock();
        AudioDevice::ClearPlayLog();
    }
    // Looks the effect up by name in the sound manager's own resources, then asks the device's log
    // how often that one was played.
    std::size_t Plays(const char* effect) { return AudioDevice::PlaysOf(sound->resources()->Effect(effect)); }
    SoundManager* sound = nullptr;
};

TEST_F(SoundWiringTest, HarvestingAThreeWoodTreeSoundsItsHitsGatherAndPickups) {
    SceneObject* character = scene().CreateObject("Character");
    character->transform().SetPosition({0, 1, 0});
    RESGenerator* g = Place(*tree, {2, 0, 0});
    // Equal limits fix the yield at three, which makes the wood total and the pickup bounds below
    // exact.
    SetFields(*g, Json{{"_minResources", 3}, {"_maxResources", 3}});

    g->Hit();
    Frames(10);
    g->Hit();
    EXPECT_EQ(Plays("Hit"), 2u) << "every swing that lands knocks";
    EXPECT_EQ(Plays("Gather"), 0u);

    // Gathering twice is deliberate: the second call must add neither a sound nor wood, so the
    // total stays 3.
    g->OnGather(character);
    g->OnGather(character);
    EXPECT_EQ(Plays("Gather"), 1u) << "a source gives way once";
    EXPECT_EQ(Plays("Pickup"), 0u) << "nothing has landed yet";

    Seconds(4.0f);
    ASSERT_EQ(wood->GetAmount(), 3) << "the three pickups arrived";
    EXPECT_GE(Plays("Pickup"), 1u);
    EXPECT_LE(Plays("Pickup"), 3u) << "at most one pop per pickup; pickups landing together pop once";
}

TEST_F(SoundWiringTest, NoSoundsWithEffectsSwitchedOff) {
    // This flips the setting instead of assigning it, so the test relies on effects being on after
    // SetUp.
    QLManager::instance->dataManager()->ToggleSoundEffect();
    RESGenerator* g = Place(*tree, {2, 0, 0});
    g->Hit();
    g->OnGather(scene().CreateObject("Character"));
    Seconds(4.0f);
    EXPECT_EQ(AudioDevice::PlayCount(), 0u);
}

} // namespace
} // namespace th::test
