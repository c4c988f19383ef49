// A placement thuds and a finished building plays its fanfare.
#include "engine/audio/AudioDevice.h"
#include "game/services/SoundManager.h"
#include "tests/game/building/PlacerFixture.h"

namespace th::test {
namespace {

class BuildingSoundTest : public PlacerFixture {
protected:
    void SetUp() override {
        moreServices = [this](QLManager& m) {
            config->SoundEffect = true;
            sound = scene().CreateObject("Sound", &m.object())->AddComponent<SoundManager>();
        };
        PlacerFixture::SetUp();
        AudioDevice::ClearPlayLog();
    }
    std::size_t Plays(const char* effect) { return AudioDevice::PlaysOf(sound->resources()->Effect(effect)); }
    SoundManager* sound = nullptr;
};

TEST_F(BuildingSoundTest, AValidatedGhostThudsAndAPaidSiteSoundsItsFanfare) {
    // A ghost of the House taken by the placer, as the catalogue makes one.
    Construction* g = Instantiate(*settings->prefab, glm::vec3(4, 0, -6), glm::quat(1, 0, 0, 0), &builder->object());
    g->object().SetName("House");
    placer->SetObject(g);
    Frames(2);
    placer->Place(BuilderController::Mode::Create);
    Frame();
    EXPECT_EQ(Plays("Place"), 1u);
    EXPECT_EQ(Plays("Build"), 0u);
    ConstructionSite* site = data->constructionSites.back().Get();
    ASSERT_NE(site, nullptr);
    site->Build();
    EXPECT_EQ(Plays("Build"), 1u);
}

} // namespace
} // namespace th::test
