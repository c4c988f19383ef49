#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"
#include "game/player/Cam.h"
#include "game/player/Character.h"
#include "game/player/Player.h"

namespace th::test {

// The rig as the main scene has it: the main camera with its brain (a 1 s
// ease-in-out), the play camera following the character, the builder camera
// looking down with a noise stage, and Cam binding them; a player whose
// character stands at (12, 0.5, -7). Built the way a scene file is, every
// reference set before the creation steps run.
class CamRig : public ::testing::Test {
protected:
    static constexpr float kStep = 0.05f;

    void SetUp() override {
        Prefs::Close();
        Prefs::DeleteAll();
        Time::SetTimeScale(1);
        scene = std::make_unique<Scene>();
        scene->BeginDeferAwake();
        SceneObject* playerObject = scene->CreateObject("Player");
        player = playerObject->AddComponent<Player>();
        SceneObject* hero = scene->CreateObject("Character", playerObject);
        hero->transform().SetPosition({12, 0.5f, -7});
        character = hero->AddComponent<Character>();
        player->character = character;
        // Registered in PLAYER at creation; the rig reads no more of them, so
        // they never start (the mode switch needs the whole game around it).
        player->SetEnabled(false);
        character->SetEnabled(false);

        SceneObject* main = scene->CreateObject("Main Camera");
        camera = main->AddComponent<Camera>();
        camera->depthTextureMode = Camera::MotionVectors;
        brain = main->AddComponent<CameraBrain>();
        brain->defaultBlend = {CameraBlendDefinition::Style::EaseInOut, 1};

        SceneObject* rigObject = scene->CreateObject("Cam");
        SceneObject* playCam = scene->CreateObject("vCam", rigObject);
        playCam->transform().SetRotation(Math::Euler(50, 0, 0));
        play = playCam->AddComponent<VirtualCamera>();
        play->follow = hero;
        play->followOffset = {0, 20, -15};
        playNoise = playCam->AddComponent<CameraNoise>();
        SceneObject* builderCam = scene->CreateObject("vCamBuilder", rigObject);
        builderCam->transform().SetPosition({0, 35, 0});
        builderCam->transform().SetRotation(Math::Euler(90, 0, 0));
        builder = builderCam->AddComponent<VirtualCamera>();
        builder->priority = 11;
        builderNoise = builderCam->AddComponent<CameraNoise>();
        rig = rigObject->AddComponent<Cam>();
        rig->qlCamera = camera;
        rig->vCam = play;
        rig->vCamBuilder = builder;
        scene->EndDeferAwake();
        log.Clear(); // the character has no joystick here, and says so
    }
    void TearDown() override {
        scene.reset();
        Time::SetTimeScale(1);
        Prefs::DeleteAll();
    }
    void Frames(int n = 1, float dt = kStep) {
        for (int i = 0; i < n; ++i)
            scene->Frame(dt);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kStep + 0.5f)); }

    LogCapture log;
    std::unique_ptr<Scene> scene;
    Player* player = nullptr;
    Character* character = nullptr;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
    VirtualCamera* play = nullptr;
    VirtualCamera* builder = nullptr;
    CameraNoise* playNoise = nullptr;
    CameraNoise* builderNoise = nullptr;
    Cam* rig = nullptr;
};

} // namespace th::test
