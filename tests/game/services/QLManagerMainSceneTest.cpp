// The services object of the main scene, as the game loads it.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "tests/game/services/ServicesLayerFixture.h"

namespace th {
namespace {

class QLManagerMainSceneTest : public test::ServicesLayerTest {
protected:
    void TearDown() override {
        DestroyScene();
        Assets::UnloadAll(); // the shared configuration asset was changed
        ServicesLayerTest::TearDown();
    }
    QLManager* Load() {
        Assets::SetRoot(TH_ASSETS_DIR);
        EXPECT_TRUE(LoadScene(scene(), "scenes/Main"));
        return QLManager::instance.Get();
    }
};

TEST_F(QLManagerMainSceneTest, EveryServiceManagerIsFoundAndTheSdksStart) {
    QLManager* m = Load();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->qlConfig, nullptr);
    EXPECT_EQ(m->qlConfig->name(), "QLConfigData");
    EXPECT_NE(m->dataManager(), nullptr);
    EXPECT_NE(m->adsManager(), nullptr);
    EXPECT_NE(m->noInternetManager(), nullptr);
    EXPECT_NE(m->settingManager(), nullptr);
    EXPECT_NE(m->vibrationManager(), nullptr);
    ASSERT_NE(m->socialManager(), nullptr);
    ASSERT_NE(m->rateManager(), nullptr);
    EXPECT_NE(m->pushNotificationManager(), nullptr);
    Frame();
    EXPECT_TRUE(m->socialManager()->IsEnable());
    EXPECT_EQ(social.activations(), 1);
    EXPECT_EQ(rate.androidPackage(), QLConfig::GetAndroidId()) << "the rate prompt is enabled and knows the game";
}

} // namespace
} // namespace th
