#include "game/player/LookCam.h"
#include "CamFixture.h"
#include "engine/ui/PositionConstraint.h"
#include "game/player/FixEnableCameraDepthInForward.h"

namespace th::test {

namespace {
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Turns the play camera in Update: the camera moves in this very frame.
struct Turner : Component {
    VirtualCamera* cam = nullptr;
    glm::vec3 euler{0};
    void Update() override { cam->transform().SetRotation(Math::Euler(euler)); }
};
} // namespace

using LookCamTest = CamRig;

TEST_F(LookCamTest, FacesBackAlongTheCameraWithWorldUp) {
    auto* board = scene->CreateObject("Board")->AddComponent<LookCam>();
    auto* turner = scene->CreateObject("Turner")->AddComponent<Turner>();
    turner->cam = play;
    const glm::vec3 angles[] = {{0, 0, 0}, {50, 0, 0}, {30, 120, 0}, {-20, 250, 0}};
    for (const glm::vec3& e : angles) {
        SCOPED_TRACE(e.y);
        turner->euler = e;
        Frames();
        const glm::vec3 camForward = camera->transform().forward();
        ExpectNear(camForward, Math::Euler(e) * Math::kForward); // the camera of this frame
        ExpectNear(board->transform().forward(), -camForward);
        EXPECT_NEAR(board->transform().right().y, 0, 1e-5f); // no roll: world up
        EXPECT_GT(board->transform().up().y, 0);
    }
    turner->euler = {0, 0, 0};
    Frames();
    ExpectNear(board->transform().forward(), {0, 0, -1}); // camera along +z: board along -z
}

// Straight down (the builder camera) the world's up gives no heading: the
// board's top points to the screen's bottom, where the cost panels' half
// turn in Build mode expects it, whatever the camera's heading.
TEST_F(LookCamTest, StraightDownTheBoardsTopPointsToTheScreensBottom) {
    auto* board = scene->CreateObject("Board")->AddComponent<LookCam>();
    auto* turner = scene->CreateObject("Turner")->AddComponent<Turner>();
    turner->cam = play;
    for (float heading : {0.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(heading);
        turner->euler = {90, heading, 0};
        Frames();
        ExpectNear(board->transform().forward(), {0, 1, 0});
        ExpectNear(board->transform().up(), -camera->transform().up());
    }
}

TEST_F(LookCamTest, BillboardsAndConstraintsSeeTheCameraOfTheSameFrame) {
    auto* board = scene->CreateObject("Board")->AddComponent<LookCam>();
    SceneObject* marker = scene->CreateObject("Marker");
    auto* constraint = marker->AddComponent<PositionConstraint>();
    constraint->source = &camera->object();
    constraint->translationOffset = {0, -1, 0};
    Frames();
    // The character walks and the play camera turns in the same frame.
    auto* turner = scene->CreateObject("Turner")->AddComponent<Turner>();
    turner->cam = play;
    turner->euler = {40, 90, 0};
    character->transform().SetPosition({0, 0.5f, 0});
    Frames();
    EXPECT_EQ(camera->transform().position(), glm::vec3(0, 20.5f, -15));
    ExpectNear(board->transform().forward(), -(Math::Euler(40, 90, 0) * Math::kForward));
    EXPECT_EQ(marker->transform().position(), glm::vec3(0, 19.5f, -15));
}

TEST_F(LookCamTest, DepthIsAddedToWhatTheCameraAlreadyRenders) {
    scene->CreateObject("Fix")->AddComponent<FixEnableCameraDepthInForward>();
    EXPECT_EQ(camera->depthTextureMode, Camera::MotionVectors); // at start, not at creation
    Frames();
    EXPECT_EQ(camera->depthTextureMode, Camera::MotionVectors | Camera::Depth);
}

TEST_F(LookCamTest, WithoutACameraTheyDoNothingAndDepthSaysWhy) {
    auto* board = scene->CreateObject("Board")->AddComponent<LookCam>();
    board->transform().SetRotation(Math::Euler(0, 30, 0));
    rig->qlCamera = {};
    scene->CreateObject("Fix")->AddComponent<FixEnableCameraDepthInForward>();
    Frames();
    EXPECT_TRUE(log.Contains("FixEnableCameraDepthInForward: no main camera", LogLevel::Error));
    ExpectNear(board->transform().forward(), Math::Euler(0, 30, 0) * Math::kForward);
}

} // namespace th::test
