// The grid, putting objects on it, and re-creating saved buildings and sites.
#include <cmath>

#include "tests/game/building/ConstructionFixture.h"

namespace th::test {
namespace {

class BuilderTest : public ConstructionFixture {};

// The value is divided by the factor, rounded to a whole number and multiplied back: 3 to a
// multiple of 2 is 1.5, then 2, then 4, and -0.74 to a multiple of 0.5 is -1.48, then -1, then
// -0.5.
TEST(BuilderRounding, NearestMultipleHalvesGoAwayFromZero) {
    struct Case {
        float value, factor, expected;
    };
    const Case cases[] = {
        {2.5f, 1, 3},        {-2.5f, 1, -3},        {0.5f, 1, 1},       {-0.5f, 1, -1}, {0.75f, 0.5f, 1},
        {0.74f, 0.5f, 0.5f}, {-0.74f, 0.5f, -0.5f}, {-0.75f, 0.5f, -1}, {2.4f, 1, 2},   {-2.6f, 1, -3},
        {3, 2, 4},           {-3, 2, -4},           {-0.2f, 1, 0},      {7.9f, 2, 8},   {-1001.5f, 1, -1002},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Builder::RoundToNearestMultiple(c.value, c.factor), c.expected)
            << c.value << " to a multiple of " << c.factor;
    // -0.2 rounds to a zero that still compares equal to 0, whichever sign it keeps.
    EXPECT_EQ(std::fabs(Builder::RoundToNearestMultiple(-0.2f, 1)), 0.0f);
}

TEST_F(BuilderTest, SnapsEachAxisFromTheWorldOriginWhereverTheGridObjectStands) {
    BuildWorld();
    // The negative half matters: rounding by floor(x + 0.5) would turn -2.5 into -2, not -3.
    EXPECT_EQ(Builder::GetPositionInGrid({2.5f, 0.4f, -2.5f}), glm::vec3(3, 0, -3));

    grid->cellSize = {2, 1, 2};
    // Moved off the origin on purpose. Measured from the grid object, 0.6 would be 0.1 into a cell
    // and snap to 0.5, which is no multiple of 2 and would fail the checks below.
    grid->transform().SetPosition({0.5f, 0, 0.5f});
    // For example, (3.1, 1.6, -2.9) becomes (4, 2, -2): 3.1 / 2 = 1.55 rounds to 2 cells, and -2.9
    // / 2 = -1.45 rounds to -1 cell.
    for (const glm::vec3 p : {glm::vec3(0.6f, 0.2f, 0.6f), glm::vec3(3.1f, 1.6f, -2.9f), glm::vec3(-5, 0, 5.2f),
                              glm::vec3(1.0f, 0.5f, -1.0f)}) {
        const glm::vec3 s = Builder::GetPositionInGrid(p);
        EXPECT_EQ(std::fmod(std::fabs(s.x), 2.0f), 0.0f) << "x of " << p.x << " -> " << s.x;
        EXPECT_EQ(std::fmod(std::fabs(s.z), 2.0f), 0.0f) << "z of " << p.z << " -> " << s.z;
        // The cells are 1 high, so snapping the height is plain rounding, and std::round also
        // takes halves away from zero.
        EXPECT_EQ(s.y, std::round(p.y)) << "height snapped like the ground axes";
    }
    EXPECT_EQ(Builder::GetPositionInGrid({1.0f, 0.5f, -1.0f}), glm::vec3(2, 1, -2)) << "halves away from zero";
}

TEST_F(BuilderTest, PlaceMovesTheObjectAndItsAreaOntoTheGridAndKeepsItsTurn) {
    BuildWorld();
    // Starts off the grid, turned and scaled, so that a Place which reset any of these would be
    // noticed.
    Construction* c = th::Instantiate(*hutType->prefab, {1.2f, 0.0f, 3.7f}, Math::Euler(0, 90, 0), &builder->object());
    c->transform().SetLocalScale(glm::vec3(1.5f));
    const glm::quat turn = c->transform().rotation();
    Builder::Place(c);
    EXPECT_EQ(c->transform().position(), glm::vec3(1, 0, 4));
    // The area holds its own centre in world space, so it has to move together with the transform.
    EXPECT_EQ(c->area.center(), glm::vec3(1, 0, 4));
    EXPECT_EQ(c->area.size(), glm::vec3(2, 2, 2)) << "the footprint's size stays";
    EXPECT_EQ(c->transform().rotation(), turn);
    EXPECT_EQ(c->transform().localScale(), glm::vec3(1.5f));
    EXPECT_EQ(c->transform().parent(), &builder->transform());
}

TEST_F(BuilderTest, LooksUpTypesByExactNameFirstInCatalogueOrder) {
    BuildWorld();
    EXPECT_EQ(Builder::GetConstructionSettings("Hut"), hutType) << "the first of the two named Hut";
    EXPECT_EQ(Builder::GetConstructionSettings("Shed"), shedType);
    EXPECT_EQ(Builder::GetConstructionSettings("hut"), nullptr) << "case-sensitive";
    EXPECT_EQ(Builder::GetConstructionSettings("Barn"), nullptr);
    // Compares addresses: both calls must return a reference to one array, not a copy.
    EXPECT_EQ(&Builder::GetConstructionsSettings(), &Builder::GetConstructionsSettings()) << "the array itself";
    ASSERT_EQ(Builder::GetConstructionsSettings().size(), 3u);
    // The second entry is also named Hut, so finding hutType above shows that the search runs from
    // the front.
    EXPECT_EQ(Builder::GetConstructionsSettings()[1].Get(), otherHut);

    // The saved Hut comes back from the first entry's template (a Hut, not
    // the second entry's Shed model).
    Construction* c = Builder::Load(Construction::Serializer{"Hut", {0, 0, 0}, {0, 0, 0}});
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->object().transform().Find("Body"), nullptr);
    EXPECT_EQ(c->coll(), c->GetComponent<Collider>());
    EXPECT_EQ(c->mRenderer(), c->object().transform().Find("Body")->object().GetComponent<MeshRenderer>())
        << "the first mesh renderer below the object";
}

TEST_F(BuilderTest, LoadReCreatesABuildingAsSavedUnderTheBuilder) {
    BuildWorld();
    // Lies off the grid on every axis: snapping to cells of 1 would give (3, 1, -2), so the exact
    // comparison below would catch it.
    const Construction::Serializer r{"Shed", {3.3f, 0.5f, -2.2f}, {0, 270, 0}};
    Construction* c = Builder::Load(r);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->object().name(), "Shed");
    EXPECT_EQ(c->transform().parent(), &builder->transform());
    EXPECT_EQ(c->transform().position(), glm::vec3(3.3f, 0.5f, -2.2f)) << "as stored, not snapped";
    EXPECT_NEAR(c->transform().eulerAngles().y, 270, 1e-3);
    EXPECT_EQ(c->transform().localScale(), glm::vec3(1)) << "no grow tween on load";
    EXPECT_TRUE(c->guid.empty());
    EXPECT_EQ(Alive(data->constructions), std::vector<Construction*>{c});
    EXPECT_TRUE(data->constructionSites.empty());

    // Saving again must give the same record. The angle is compared with a tolerance because it
    // passes through a quaternion on the way.
    const Construction::Serializer back = c->Serialize();
    EXPECT_EQ(back.name, "Shed");
    EXPECT_EQ(back.position.ToV3(), r.position.ToV3());
    EXPECT_NEAR(back.rotation.y, 270, 1e-3);
}

TEST_F(BuilderTest, LoadReCreatesASiteFromTheTemplateItNamesWithWhatItStillNeeds) {
    BuildWorld();
    // HutSiteB is not the Hut's csPrefab: the record's own template wins.
    ConstructionSite* s = Builder::Load(ConstructionSite::Serializer{"HutSiteB", "Hut", {2, 0, 2}, {0, 90, 0}, {6, 0}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->object().name(), "HutSiteB");
    EXPECT_EQ(s->transform().parent(), &builder->transform());
    EXPECT_EQ(s->settings.Get(), hutType);
    EXPECT_EQ(s->amounts(), (std::vector<std::int32_t>{6, 0}));
    // Each text is delivered/total while the record stores what is still needed: 10 - 6 = 4
    // delivered of 10, and 5 - 0 = 5 of 5.
    EXPECT_EQ(Texts(*s), (std::vector<std::string>{"4/10", "5/5"}));
    EXPECT_EQ(Alive(data->constructionSites), std::vector<ConstructionSite*>{s}) << "joined in its creation step";
    EXPECT_NEAR(s->transform().eulerAngles().y, 90, 1e-3);

    // The site's record keeps two names, its own template and the building type it will become;
    // both must survive the round trip, along with the remaining costs.
    const ConstructionSite::Serializer back = s->Serialize();
    EXPECT_EQ(back.site, "HutSiteB");
    EXPECT_EQ(back.name, "Hut");
    EXPECT_EQ(back.costs, (std::vector<std::int32_t>{6, 0}));
}

TEST_F(BuilderTest, RecordsOutsideTheCatalogueBuildNothingAndSayWhy) {
    BuildWorld();
    // Capturing begins after the world is built, so only messages from the loads below are
    // searched.
    LogCapture log;
    EXPECT_EQ(Builder::Load(Construction::Serializer{"Barn", {1, 0, 1}, {}}), nullptr);
    EXPECT_EQ(Builder::Load(ConstructionSite::Serializer{"BarnSite", "Hut", {}, {}, {1}}), nullptr);
    // Here the site template exists and only the building type is unknown. Both names have to
    // resolve before anything is created.
    EXPECT_EQ(Builder::Load(ConstructionSite::Serializer{"HutSite", "Barn", {}, {}, {1}}), nullptr);
    EXPECT_TRUE(log.Contains("no building type named \"Barn\" in the catalogue")) << AllText(log);
    EXPECT_TRUE(log.Contains("no site template named \"BarnSite\"")) << AllText(log);
    // A null result alone would not rule out a half-made object left under the builder or in the
    // saved lists.
    EXPECT_EQ(builder->transform().childCount(), 0u);
    EXPECT_TRUE(data->constructions.empty());
    EXPECT_TRUE(data->constructionSites.empty());
}

} // namespace
} // namespace th::test
