// Construction sites: deliveries from the stock, completion into the
// finished building, and the cost panel's blink and face per mode.

#include "support/Guid.h"
#include "tests/game/building/ConstructionFixture.h"

namespace th::test {
namespace {

// Runs sites through a built world and reads back the cost texts, the stock counters and the saved
// lists. A site comes from PlaceSite with its whole price open, or from Builder::Load with a
// stored list of what is still owed. AddResources then moves stock into it and, once nothing is
// owed, puts the finished building in its place. The last test switches the player's mode instead,
// and samples the cost panel's scale and turn as time passes.
class SiteTest : public ConstructionFixture {
protected:
    // The turn is read from the canvas and the scale from the panel's own transform, so the face
    // and the blink are checked apart.
    static float Z(const UICost& ui) { return ui.canvas->transform().localEulerAngles().z; }
    static float Scale(const UICost& ui) { return ui.transform().localScale().x; }
};

TEST_F(SiteTest, DeliveriesPayWhatTheStockHoldsThenTheBuildingGrowsInItsPlace) {
    BuildWorld();
    ConstructionSite* site = PlaceSite(*hutType, {4, 0, -2}, 90);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Texts(*site), (std::vector<std::string>{"0/10", "0/5"}));
    EXPECT_EQ(Alive(data->constructionSites), std::vector<ConstructionSite*>{site});

    // An empty stock gives nothing, but the lines are written again.
    site->uICost()->resources()[0]->tAmount->SetText("stale");
    site->AddResources();
    EXPECT_EQ(Texts(*site), (std::vector<std::string>{"0/10", "0/5"}));
    EXPECT_EQ(wood->GetAmount(), 0);

    RESManager::Add("Wood", 4);
    RESManager::Add("Stone", 8);
    // Wood gives all 4 towards its 10; stone gives 5 of its 8, leaving 3 in stock.
    site->AddResources();
    EXPECT_EQ(wood->GetAmount(), 0);
    EXPECT_EQ(stone->GetAmount(), 3) << "a line takes no more than it needs";
    EXPECT_EQ(Texts(*site), (std::vector<std::string>{"4/10", "5/5"}));
    // The amounts hold what is still owed while the texts show what is paid: 10 - 6 reads as 4/10.
    EXPECT_EQ(site->amounts(), (std::vector<std::int32_t>{6, 0}));
    EXPECT_FALSE(site->CheckFinalResources());
    EXPECT_TRUE(data->constructions.empty()) << "not paid yet";

    RESManager::Add("Wood", 9);
    // Both handles are taken before the delivery that completes the site, because the site is
    // destroyed afterwards: the Ref then tests false, and the effect can no longer be reached
    // through it.
    Ref<ConstructionSite> siteRef(site);
    ParticleSystem* fx = site->fxBuild.Get();
    // Wood owes 6, so 6 of the 9 go in and 3 stay.
    site->AddResources();
    EXPECT_EQ(wood->GetAmount(), 3);
    EXPECT_EQ(stone->GetAmount(), 3) << "a paid line takes nothing more";

    const std::vector<Construction*> built = Alive(data->constructions);
    ASSERT_EQ(built.size(), 1u);
    Construction* hut = built[0];
    EXPECT_EQ(hut->object().name(), "Hut");
    EXPECT_TRUE(IsGuid(hut->guid)) << hut->guid;
    EXPECT_EQ(hut->transform().position(), glm::vec3(4, 0, -2));
    EXPECT_NEAR(hut->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(hut->transform().parent(), &builder->transform());
    // No frame has run since the delivery, so the growth is still at its very start.
    EXPECT_EQ(hut->transform().localScale(), glm::vec3(0)) << "grows from nothing";
    EXPECT_TRUE(Alive(data->constructionSites).empty());
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform().parent(), nullptr) << "the effect outlives the site";
    EXPECT_TRUE(fx->isPlaying());

    Seconds(0.25f);
    EXPECT_FALSE(siteRef) << "the site is gone";
    EXPECT_GT(hut->transform().localScale().x, 0.5f);
    Seconds(0.3f);
    EXPECT_EQ(hut->transform().localScale(), glm::vec3(1));
}

TEST_F(SiteTest, ASiteWithNothingLeftToPayCompletesAtTheNextDeliveryEvenWithAnEmptyStock) {
    BuildWorld();
    // The last list is what each line owes: wood 0 gives 10/10, and stone -2 gives 5 + 2 = 7/5.
    ConstructionSite* s = Builder::Load(ConstructionSite::Serializer{"HutSite", "Hut", {}, {}, {0, -2}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Texts(*s), (std::vector<std::string>{"10/10", "7/5"})) << "a stored negative shows more than the price";
    EXPECT_TRUE(Alive(data->constructions).empty()) << "stays a site until delivered to";
    s->AddResources();
    EXPECT_EQ(Alive(data->constructions).size(), 1u);
    EXPECT_EQ(wood->GetAmount(), 0);
    // A line owing -2 must move nothing in either direction, or this count would change.
    EXPECT_EQ(stone->GetAmount(), 0) << "the stock never goes below zero";
}

TEST_F(SiteTest, ARecordShorterThanThePriceListPaysOnlyItsLines) {
    BuildWorld();
    LogCapture log;
    // One entry for a price of two lines: wood owes 3, hence 7/10.
    ConstructionSite* s = Builder::Load(ConstructionSite::Serializer{"HutSite", "Hut", {}, {}, {3}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Texts(*s), (std::vector<std::string>{"7/10", "0/5"}));
    RESManager::Add("Wood", 1);
    RESManager::Add("Stone", 9);
    s->AddResources();
    EXPECT_EQ(stone->GetAmount(), 9) << "no entry for the stone line: it is not touched";
    // Wood went from 3 to 2, and the list was not padded out to the length of the price.
    EXPECT_EQ(s->amounts(), (std::vector<std::int32_t>{2}));
}

TEST_F(SiteTest, ThePanelBlinksAndTurnsItsFaceOnEveryModeSwitch) {
    BuildWorld();
    ConstructionSite* inBase = PlaceSite(*hutType, {0, 0, 0});
    UICost& base = *inBase->uICost();
    EXPECT_EQ(Z(base), 0.0f) << "made in Base";
    EXPECT_NEAR(base.canvas->transform().localEulerAngles().x, 50, 1e-3) << "its tilt is kept";
    // Lets the blink from the panel's creation run out, so the next one starts from full size.
    Seconds(0.7f);
    EXPECT_FLOAT_EQ(Scale(base), 1.0f);

    player->SwitchMode(Player::Mode::Build);
    ConstructionSite* inBuild = PlaceSite(*shedType, {4, 0, 0});
    UICost& build = *inBuild->uICost();
    EXPECT_NEAR(Z(build), 180, 1e-3) << "made in Build: turned from the start";
    EXPECT_NEAR(Z(base), 180, 1e-3);
    EXPECT_NEAR(base.canvas->transform().localEulerAngles().x, 50, 1e-3);
    Seconds(0.3f);
    EXPECT_LT(Scale(base), 0.1f) << "shrunk to nothing half way";
    EXPECT_LT(Scale(build), 0.1f) << "a new panel blinks too";
    Seconds(0.35f);
    EXPECT_FLOAT_EQ(Scale(base), 1.0f);
    EXPECT_FLOAT_EQ(Scale(build), 1.0f);

    // A switch half way through a blink starts it again from full size.
    player->SwitchMode(Player::Mode::Base);
    Seconds(0.2f);
    // Switching to the mode already set still notifies the panels. The checks below run before any
    // frame, so the scale and the face must be reset within the call itself.
    player->SwitchMode(Player::Mode::Base);
    EXPECT_FLOAT_EQ(Scale(base), 1.0f);
    EXPECT_EQ(Z(base), 0.0f);
    EXPECT_EQ(Z(build), 0.0f);
    Seconds(0.7f);
    EXPECT_FLOAT_EQ(Scale(base), 1.0f);

    // A destroyed panel hears no more switches.
    scene().DestroyImmediate(&inBuild->object());
    player->SwitchMode(Player::Mode::Build);
    EXPECT_NEAR(Z(base), 180, 1e-3);
}

} // namespace
} // namespace th::test
