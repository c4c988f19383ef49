// The shipped catalogue as the main scene holds it: every type can be placed,
// built and re-created from its save, and the prices run from a minute of
// harvesting to several.
#include <gtest/gtest.h>

#include <set>

#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/building/Builder.h"
#include "game/building/UICost.h"
#include "game/resources/RESManager.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

constexpr int kConstructionLayer = 12;

class ConstructionContent : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        Assets::SetRoot(TH_ASSETS_DIR);
        PhysicsWorld::Of(scene());
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frame();
        ASSERT_NE(Builder::Instance(), nullptr);
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }
    // Units of a price list a minute of harvesting brings, roughly: a dozen
    // logs, half as many stones, a few flowers.
    static float Minutes(const ConstructionSettings& s) {
        float m = 0;
        for (const Construction::Cost& c : s.costs) {
            const std::string& r = c.resource->name();
            const float perMinute = r == "Log" ? 12.0f : r == "Stone" ? 6.0f : 4.0f;
            m = std::max(m, static_cast<float>(c.amount) / perMinute);
        }
        return m;
    }
};

TEST_F(ConstructionContent, EveryTypeIsComplete) {
    const auto& catalogue = Builder::GetConstructionsSettings();
    ASSERT_GE(catalogue.size(), 6u);
    std::set<Construction::Category> categories;
    std::set<std::string> names;
    float cheapest = 1e9f, dearest = 0;
    for (const Ref<ConstructionSettings>& ref : catalogue) {
        const ConstructionSettings* s = ref.Get();
        ASSERT_NE(s, nullptr);
        SCOPED_TRACE(s->name());
        EXPECT_TRUE(names.insert(s->name()).second) << "one entry per name";
        categories.insert(s->category);
        EXPECT_NE(s->icon.Get(), nullptr);
        ASSERT_FALSE(s->costs.empty());
        for (const Construction::Cost& c : s->costs) {
            ASSERT_NE(c.resource.Get(), nullptr);
            EXPECT_NE(RESManager::GetSetting(c.resource->name()), nullptr) << "a resource of the stock";
            EXPECT_GT(c.amount, 0);
        }
        cheapest = std::min(cheapest, Minutes(*s));
        dearest = std::max(dearest, Minutes(*s));

        // The finished building: named from the catalogue, selectable, tintable.
        const Construction* b = s->prefab.Get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->object().layer(), kConstructionLayer);
        EXPECT_NE(b->object().GetComponentInChildren<Collider>(), nullptr);
        EXPECT_NE(b->object().GetComponentInChildren<MeshRenderer>(), nullptr);
        EXPECT_GT(b->area.size().x * b->area.size().z, 0.0f);

        // The site: found again by name when loading, with its panel and effect.
        const ConstructionSite* site = s->csPrefab.Get();
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(Builder::Instance()->FindSiteTemplate(site->object().name()), site);
        EXPECT_EQ(site->object().layer(), kConstructionLayer);
        EXPECT_NE(site->object().GetComponentInChildren<Collider>(), nullptr);
        ASSERT_NE(site->fxBuild.Get(), nullptr);
        EXPECT_FALSE(site->fxBuild->playOnAwake);
        EXPECT_FALSE(site->fxBuild->looping);
        const UICost* ui = site->uICost();
        ASSERT_NE(ui, nullptr);
        EXPECT_TRUE(ui->content && ui->canvas && ui->pfUiRes && ui->pfUiRes->tAmount && ui->pfUiRes->iIcon);
        EXPECT_EQ(b->area.size(), site->area.size()) << "the site takes the building's footprint";
    }
    EXPECT_EQ(categories.size(), 4u);
    EXPECT_LE(cheapest, 1.0f) << "one type is paid by a minute of harvesting";
    EXPECT_GE(dearest, 4.0f) << "another takes several minutes";
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_GT(Builder::Instance()->grid->cellSize[axis], 0.0f);
}

} // namespace
} // namespace th
