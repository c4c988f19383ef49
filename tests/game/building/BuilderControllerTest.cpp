#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "tests/game/building/PlacerFixture.h"

namespace th::test {
namespace {

using BMode = BuilderController::Mode;

class BuilderControllerTest : public PlacerFixture {
protected:
    static void Click(const Ref<Button>& b) { b->onClick.Invoke(); }
    glm::vec3 CamPos() const { return builderCam->position(); }
    glm::vec2 ScreenFraction(float fx, float fy) const {
        return {fx * static_cast<float>(Screen::width()), fy * static_cast<float>(Screen::height())};
    }
    // Picks `obj` up with a touch on it; the finger stays down.
    void TouchDownOn(const AConstruction& obj) {
        Frames(2); // colliders where the last moves put them
        Down(ScreenOf(obj.transform().position() + glm::vec3(0, 2, 0)));
    }
    // A ghost from the catalogue, the finger last seen at the screen centre.
    Construction* NewGhost() {
        controller->AddConstruction(settings);
        return dynamic_cast<Construction*>(placer->construction());
    }
    bool Held(const AConstruction& obj) const {
        return placer->construction() == &obj && obj.transform().parent() == &placer->transform();
    }
};

// A pan that starts on empty ground pans the builder camera: the world
// follows the finger, and the movement is in reference pixels.
TEST_F(BuilderControllerTest, APanOnEmptyGroundMovesTheBuilderCamera) {
    struct Case {
        int screenHeight;
        glm::vec2 move; // pixels
        glm::vec3 camera;
    };
    const Case cases[] = {
        {2688, {10, 0}, {-10, 0, 0}},
        {2688, {0, 10}, {0, 0, -10}},
        {2688, {-6, -4}, {6, 0, 4}},
        {1344, {10, 0}, {-20, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenHeight);
        Screen::SetSize(c.screenHeight * Screen::kReferenceWidth / Screen::kReferenceHeight, c.screenHeight);
        builderCam->SetPosition({0, 30, 0});
        const glm::vec2 at = ScreenFraction(0.3f, 0.3f);
        Down(at);
        EXPECT_TRUE(controller->dragMode());
        MoveTo(at + c.move * 0.5f);
        MoveTo(at + c.move);
        Up();
        EXPECT_FALSE(controller->dragMode());
        const glm::vec3 moved = CamPos() - glm::vec3(0, 30, 0);
        EXPECT_NEAR(glm::distance(moved, c.camera), 0, 1e-3f) << moved.x << ", " << moved.y << ", " << moved.z;
        EXPECT_EQ(placer->construction(), nullptr);
    }
}

// A pan that starts on a building picks it up and drags it in grid steps
// under the finger, at the height of the ground there.
TEST_F(BuilderControllerTest, APanOnABuildingPicksItUpAndDragsItOnTheGrid) {
    Construction* house = StandingHouse({-6, 0, 8});
    SceneObject* hill = scene().CreateObject("Hill");
    hill->transform().SetPosition({8, 1.5f, -8});
    hill->AddComponent<BoxCollider>()->size = {6, 3, 6}; // top at y = 3, layer 0
    TouchDownOn(*house);
    EXPECT_EQ(controller->mode(), BMode::Selection);
    EXPECT_TRUE(Held(*house));
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(ui->positionConstraint->translationOffset, house->uiOffset);
    EXPECT_FALSE(controller->dragMode());

    struct Step {
        glm::vec3 finger; // the ground point under the finger
        glm::vec3 placed;
    };
    for (const Step& s : {Step{{5.3f, 0, 3.1f}, {6, 0, 4}}, Step{{-0.9f, 0, -4.99f}, {0, 0, -4}},
                          Step{{-3.1f, 0, 1.2f}, {-4, 0, 2}}, Step{{8.4f, 3, -7.2f}, {8, 3, -8}}}) {
        MoveTo(ScreenOf(s.finger));
        const glm::vec3 p = placer->transform().position();
        EXPECT_NEAR(glm::distance(p, s.placed), 0, 1e-3f) << p.x << ", " << p.y << ", " << p.z;
        EXPECT_EQ(house->transform().position(), p) << "the building rides on the placer";
    }
    Up();
    EXPECT_TRUE(Held(*house)) << "lifting the finger does not drop it";
    EXPECT_NEAR(glm::distance(CamPos(), glm::vec3(0, 30, 0)), 0, 1e-4f) << "no edge was reached";
}

TEST_F(BuilderControllerTest, APanOnASecondBuildingDragsTheOneHeld) {
    Construction* first = StandingHouse({-6, 0, 8});
    Construction* second = StandingHouse({6, 0, -8});
    TouchDownOn(*first);
    Up();
    TouchDownOn(*second);
    MoveTo(ScreenOf({0.2f, 0, 0.3f}));
    Up();
    EXPECT_TRUE(Held(*first));
    EXPECT_NEAR(glm::distance(first->transform().position(), glm::vec3(0, 0, 0)), 0, 1e-3f);
    EXPECT_EQ(second->transform().parent(), &builder->transform());
    EXPECT_NEAR(glm::distance(second->transform().position(), glm::vec3(6, 0, -8)), 0, 1e-4f);
}

// Dragging a held object into an edge band scrolls the camera, once per
// gesture update, more the nearer the edge.
TEST_F(BuilderControllerTest, DraggingNearAnEdgeScrollsTheCamera) {
    struct Case {
        glm::vec2 fraction; // of the screen, from the bottom left
        glm::vec3 step;     // camera movement per update
    };
    const Case cases[] = {
        {{0.05f, 0.5f}, {-0.25f, 0, 0}}, {{0.15f, 0.5f}, {0, 0, 0}},          {{0.95f, 0.5f}, {0.25f, 0, 0}},
        {{1.0f, 0.5f}, {0.5f, 0, 0}},    {{0.0f, 0.5f}, {-0.5f, 0, 0}},       {{0.5f, 0.97f}, {0, 0, 0.35f}},
        {{0.5f, 0.02f}, {0, 0, -0.4f}},  {{0.95f, 0.95f}, {0.25f, 0, 0.25f}}, {{0.5f, 0.5f}, {0, 0, 0}},
    };
    Construction* ghost = NewGhost();
    ASSERT_NE(ghost, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fraction.x << ", " << c.fraction.y);
        builderCam->SetPosition({0, 30, 0});
        placer->transform().SetPosition({0, 0, 0});
        Frames(3);
        TouchDownOn(*ghost);
        ASSERT_FALSE(controller->dragMode());
        const glm::vec2 at = ScreenFraction(c.fraction.x, c.fraction.y);
        MoveTo(at + glm::vec2(0, c.fraction.y > 0.5f ? -1.0f : 1.0f)); // into the band
        const glm::vec3 before = CamPos();
        MoveTo(at);
        const glm::vec3 step = CamPos() - before;
        EXPECT_NEAR(glm::distance(step, c.step), 0, 1e-3f) << step.x << ", " << step.y << ", " << step.z;
        Up();
    }
}

TEST_F(BuilderControllerTest, ANewGhostComesAtTheScreenCentreOnTheGrid) {
    builderCam->SetPosition({3.3f, 30, -5.1f});
    Frame();
    Construction* ghost = NewGhost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->object().name(), "House");
    EXPECT_EQ(controller->mode(), BMode::Create);
    EXPECT_TRUE(Held(*ghost));
    EXPECT_TRUE(PanelShown());
    EXPECT_NEAR(glm::distance(ghost->transform().position(), glm::vec3(4, 0, -6)), 0, 1e-3f);
    EXPECT_LT(Math::Angle(ghost->transform().rotation(), glm::quat(1, 0, 0, 0)), 0.01f);
    EXPECT_EQ(Buildings(), 0) << "a ghost is no building yet";
    // It pops in with a punch and settles at its size.
    Frames(6);
    EXPECT_GT(ghost->transform().localScale().x, 1.05f);
    Seconds(0.5f);
    EXPECT_NEAR(ghost->transform().localScale().x, 1, 1e-4f);

    // Choosing again: the old ghost shrinks away, the new one is taken.
    Ref<SceneObject> old = &ghost->object();
    Construction* next = NewGhost();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, ghost);
    EXPECT_TRUE(Held(*next));
    EXPECT_EQ(controller->mode(), BMode::Create);
    Seconds(0.2f);
    EXPECT_FALSE(old);
    EXPECT_TRUE(Held(*next));
}

// A camera looking above the horizon finds no ground in the screen's middle.
TEST_F(BuilderControllerTest, NoGhostWhenTheScreenCentreMeetsNoGround) {
    builderCam->SetRotation(Math::Euler(-30, 0, 0));
    Frame();
    EXPECT_EQ(NewGhost(), nullptr);
    EXPECT_EQ(controller->mode(), BMode::None);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(builder->transform().childCount(), 0u);
}

TEST_F(BuilderControllerTest, ValidateAndCancelEndThePlacementAndHideThePanel) {
    // A new ghost validated: a site.
    NewGhost();
    Frames(2);
    Click(ui->bValidate);
    EXPECT_EQ(controller->mode(), BMode::None);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Sites(), 1);
    Frames(40);

    // A building picked up and cancelled: back home.
    Construction* house = StandingHouse({-8, 0, 8});
    TouchDownOn(*house);
    MoveTo(ScreenOf({10, 0, -10}));
    Up();
    Click(ui->bCancel);
    EXPECT_EQ(controller->mode(), BMode::None);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(placer->construction(), nullptr);
    EXPECT_NEAR(glm::distance(house->transform().position(), glm::vec3(-8, 0, 8)), 0, 1e-4f);
    EXPECT_EQ(house->transform().parent(), &builder->transform());
}

// The turn button turns the held object a quarter, decreasing its yaw, in
// 0.25 s; meanwhile validate, cancel and turn do nothing, trash still works.
TEST_F(BuilderControllerTest, TurningAQuarterAndWhatWaitsForIt) {
    Construction* house = StandingHouse({0, 0, 0}, 90);
    TouchDownOn(*house);
    Up();
    Click(ui->bTurn);
    EXPECT_TRUE(controller->isTurning());
    Frames(3);
    Click(ui->bValidate);
    Click(ui->bCancel);
    Click(ui->bTurn);
    EXPECT_TRUE(Held(*house)) << "validate and cancel wait for the turn";
    EXPECT_TRUE(PanelShown());
    Seconds(0.25f);
    EXPECT_FALSE(controller->isTurning());
    EXPECT_LT(Math::Angle(house->transform().rotation(), Math::Euler(0, 0, 0)), 0.1f) << "90 - 90, one turn only";
    Click(ui->bTurn);
    Seconds(0.3f);
    EXPECT_LT(Math::Angle(house->transform().rotation(), Math::Euler(0, 270, 0)), 0.1f);

    // Trash during a turn.
    Click(ui->bTurn);
    Frames(2);
    Ref<SceneObject> gone = &house->object();
    Click(ui->bTrash);
    EXPECT_EQ(placer->construction(), nullptr);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(controller->mode(), BMode::None);
    Frame();
    EXPECT_FALSE(gone);
    EXPECT_EQ(Buildings(), 0);
    // The next building picked up meanwhile is not turned by what was left of the turn.
    ASSERT_TRUE(controller->isTurning());
    Construction* next = StandingHouse({8, 0, -8}, 90);
    TouchDownOn(*next);
    Up();
    ASSERT_TRUE(Held(*next));
    Seconds(0.3f);
    EXPECT_LT(Math::Angle(next->transform().rotation(), Math::Euler(0, 90, 0)), 0.01f);
}

// Trash takes the object out of the saved lists at once: a ghost is in
// neither, a site in the sites, a building in the buildings.
TEST_F(BuilderControllerTest, TrashRemovesTheHeldObjectFromItsList) {
    struct Case {
        const char* what;
        int buildings, sites; // left afterwards, of one standing building and one standing site
    };
    for (const Case& c : {Case{"ghost", 1, 1}, Case{"site", 1, 0}, Case{"building", 0, 1}}) {
        SCOPED_TRACE(c.what);
        data->constructions.clear();
        data->constructionSites.clear();
        Construction* house = StandingHouse({-8, 0, 8});
        ConstructionSite* site = StandingSite({8, 0, -8});
        ASSERT_EQ(Buildings(), 1);
        ASSERT_EQ(Sites(), 1);
        AConstruction* target = nullptr;
        if (std::string(c.what) == "ghost") {
            target = NewGhost();
        } else {
            target = std::string(c.what) == "site" ? static_cast<AConstruction*>(site) : house;
            TouchDownOn(*target);
            Up();
        }
        ASSERT_TRUE(target && Held(*target));
        Ref<SceneObject> gone = &target->object();
        Click(ui->bTrash);
        EXPECT_EQ(Buildings(), c.buildings);
        EXPECT_EQ(Sites(), c.sites);
        EXPECT_EQ(controller->mode(), BMode::None);
        EXPECT_FALSE(PanelShown());
        Frame();
        EXPECT_FALSE(gone);
        // The others stand.
        for (AConstruction* o : {static_cast<AConstruction*>(house), static_cast<AConstruction*>(site)})
            if (o != target) {
                EXPECT_EQ(o->transform().parent(), &builder->transform());
            }
        for (AConstruction* o : {static_cast<AConstruction*>(house), static_cast<AConstruction*>(site)})
            if (o != target) DestroyImmediate(&o->object());
        Frames(2);
    }
    // Trash with nothing held destroys nothing.
    Click(ui->bTrash);
    EXPECT_EQ(controller->mode(), BMode::None);
}

// A catalogue pick or the way back to Base during a turn: the turn is
// finished at once and the placement ends as it should, so nothing stays on
// the placer.
TEST_F(BuilderControllerTest, APlacementEndedDuringATurnLeavesNothingOnThePlacer) {
    // A picked-up building turning when the catalogue hands over a new type.
    Construction* house = StandingHouse({-8, 0, 8}, 180);
    TouchDownOn(*house);
    MoveTo(ScreenOf({0, 0, 0}));
    Up();
    Click(ui->bTurn);
    Frames(3);
    ASSERT_TRUE(controller->isTurning());
    Construction* ghost = NewGhost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(controller->isTurning());
    EXPECT_EQ(house->transform().parent(), &builder->transform());
    EXPECT_NEAR(glm::distance(house->transform().position(), glm::vec3(-8, 0, 8)), 0, 1e-4f);
    EXPECT_LT(Math::Angle(house->transform().rotation(), Math::Euler(0, 180, 0)), 0.01f);
    EXPECT_TRUE(Held(*ghost));
    Seconds(0.3f);
    EXPECT_LT(Math::Angle(ghost->transform().rotation(), glm::quat(1, 0, 0, 0)), 0.01f)
        << "the old turn does not go on with the new ghost";

    // The ghost turning when the player goes back to Base.
    Click(ui->bTurn);
    Frames(3);
    ASSERT_TRUE(controller->isTurning());
    Ref<SceneObject> old = &ghost->object();
    player->SwitchMode(Player::Mode::Base);
    EXPECT_EQ(placer->construction(), nullptr);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(controller->mode(), BMode::None);
    Seconds(0.2f);
    EXPECT_FALSE(old);
    EXPECT_EQ(placer->transform().childCount(), 0u);
}

// Every switch to Base cancels: a picked-up building goes back where it was.
TEST_F(BuilderControllerTest, SwitchingToBasePutsAPickedUpBuildingBack) {
    Construction* house = StandingHouse({-8, 0, 8});
    TouchDownOn(*house);
    MoveTo(ScreenOf({4, 0, -4}));
    Up();
    ASSERT_TRUE(Held(*house));
    player->SwitchMode(Player::Mode::Base);
    EXPECT_FALSE(controller->enabled());
    EXPECT_EQ(controller->mode(), BMode::None);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(house->transform().parent(), &builder->transform());
    EXPECT_NEAR(glm::distance(house->transform().position(), glm::vec3(-8, 0, 8)), 0, 1e-4f);
    EXPECT_FALSE(house->coll()->isTrigger);
    EXPECT_TRUE(OwnMaterials(*house, wall, roof));
    // Base again, nothing held: nothing to do, nothing breaks.
    player->SwitchMode(Player::Mode::Base);
    EXPECT_EQ(placer->construction(), nullptr);
}

// The panel follows the held object on the screen, offset by its uiOffset.
TEST_F(BuilderControllerTest, ThePanelFollowsTheHeldObject) {
    Construction* ghost = NewGhost();
    ASSERT_NE(ghost, nullptr);
    for (glm::vec3 at : {glm::vec3(0, 0, 0), glm::vec3(6, 0, -4), glm::vec3(-8, 0, 10)}) {
        placer->transform().SetPosition(at);
        Frame();
        const glm::vec2 expected = ScreenOf(at + ghost->uiOffset);
        const glm::vec3 p = ui->panel->transform().position();
        EXPECT_NEAR(p.x, expected.x, 0.5f);
        EXPECT_NEAR(p.y, expected.y, 0.5f);
    }
    EXPECT_LT(ui->panel->transform().position().y, ScreenOf(placer->transform().position()).y)
        << "below the object on the screen";
}

} // namespace
} // namespace th::test
