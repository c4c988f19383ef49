#include "game/player/ScaleController.h"

#include <vector>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/player/Cam.h"
#include "tests/game/player/ControlHandlerFixture.h"

namespace th::test {
namespace {

// The camera rig with the builder camera live at (4, 30, -6), and the pinch
// controller on the player's object.
class ScaleControllerTest : public ControlHandlerFixture {
protected:
    void SetUp() override {
        ControlHandlerFixture::SetUp();
        scene().BeginDeferAwake();
        SceneObject* main = scene().CreateObject("Main Camera");
        auto* camera = main->AddComponent<Camera>();
        main->AddComponent<CameraBrain>();
        SceneObject* play = scene().CreateObject("vCam");
        auto* vCam = play->AddComponent<VirtualCamera>();
        builderObject = scene().CreateObject("vCamBuilder");
        builder = builderObject->AddComponent<VirtualCamera>();
        builderObject->transform().SetPosition({4, 30, -6});
        cam = scene().CreateObject("Cam")->AddComponent<Cam>();
        cam->qlCamera = camera;
        cam->vCam = vCam;
        cam->vCamBuilder = builder;
        controller = scene().CreateObject("Player")->AddComponent<ScaleController>();
        scene().EndDeferAwake();
        builder->SetEnabled(true);
        Frame();
    }

    float Height() const { return builderObject->transform().position().y; }
    // Two fingers about x = 600 at `from` apart, moved to each distance in turn.
    void Pinch(std::vector<float> distances, float from = 100) {
        Input::TouchDown(0, {600 - from / 2, 1300});
        Input::TouchDown(1, {600 + from / 2, 1300});
        Frame();
        for (float d : distances) {
            Input::TouchMove(0, {600 - d / 2, 1300});
            Input::TouchMove(1, {600 + d / 2, 1300});
            Frame();
        }
        Input::TouchUp(0);
        Input::TouchUp(1);
        Frame();
    }

    SceneObject* builderObject = nullptr;
    VirtualCamera* builder = nullptr;
    Cam* cam = nullptr;
    ScaleController* controller = nullptr;
};

// From height 30: spreading by 1.1 lowers it by 1.1, pinching by 0.5 raises
// it by 2; repeated, it stops at the limits; x and z stay.
TEST_F(ScaleControllerTest, PinchMovesTheBuilderCameraWithinItsLimits) {
    struct Case {
        const char* what;
        std::vector<float> distances; // from 100
        float height;
    };
    const Case cases[] = {
        {"spread by 1.1", {110}, 28.9f},
        {"pinch by 0.5", {50}, 32.0f},
        {"spread on and on", {110, 121, 133.1f, 146.41f, 161.05f, 177.16f}, 25.0f},
        {"pinch on and on",
         {90, 81, 72.9f, 65.61f, 59.05f, 53.14f, 47.83f, 43.05f, 38.74f, 34.87f, 31.38f, 28.24f, 25.42f, 22.88f, 20.59f,
          18.53f},
         45.0f},
        {"two fingers down and up", {}, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        builderObject->transform().SetPosition({4, 30, -6});
        Pinch(c.distances);
        EXPECT_NEAR(Height(), c.height, 1e-4f);
        EXPECT_FLOAT_EQ(builderObject->transform().position().x, 4);
        EXPECT_FLOAT_EQ(builderObject->transform().position().z, -6);
    }

    // Sliding both fingers sideways reports with m exactly 1: nothing moves.
    builderObject->transform().SetPosition({4, 30, -6});
    Input::TouchDown(0, {550, 1300});
    Input::TouchDown(1, {650, 1300});
    Frame();
    int executing = 0;
    controller->gesture()->onStateChange.AddListener(
        [&](Gesture& g) { executing += g.state() == GestureState::Executing; });
    Input::TouchMove(0, {580, 1400});
    Input::TouchMove(1, {680, 1400});
    Frame();
    EXPECT_EQ(executing, 1);
    EXPECT_FLOAT_EQ(Height(), 30);
}

// The mouse wheel pinches at the mouse's zoom speed.
TEST_F(ScaleControllerTest, WheelWithAMouse) {
    Input::SetMousePresent(true);
    Input::Scroll({600, 1300}, 1);
    Frame();
    EXPECT_NEAR(Height(), 30 - 1.1f * 3, 1e-4f);
    Frame();
    Input::Scroll({600, 1300}, -1);
    Frame();
    EXPECT_NEAR(Height(), 30, 1e-4f);
}

// Limits from the scene, and a disabled controller leaves the camera alone.
TEST_F(ScaleControllerTest, SceneLimitsAndDisabling) {
    controller->minHeight = 29.5f;
    Pinch({200});
    EXPECT_FLOAT_EQ(Height(), 29.5f);
    controller->SetEnabled(false);
    Pinch({50});
    EXPECT_FLOAT_EQ(Height(), 29.5f);
}

} // namespace
} // namespace th::test
