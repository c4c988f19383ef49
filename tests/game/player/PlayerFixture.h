/*
 * Builds a small scene around the player for tests to step frame by frame. BuildPlayer makes the
 * base game first, then creates and wires the bend, the cameras, the controllers and the character
 * inside one deferred-awake block, and leaves pointers to them in the members. A test calls it
 * before using those pointers, then runs frames to let the components start, and can report stick
 * input through Stick.
 */
#pragma once
#include <memory>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Math.h"
#include "engine/input/Gesture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/CurvedWorldController.h"
#include "game/building/BuilderController.h"
#include "game/player/Cam.h"
#include "game/player/Character.h"
#include "game/player/ControlHandler.h"
#include "game/player/Joystick.h"
#include "game/player/Player.h"
#include "game/player/ScaleController.h"
#include "game/resources/Harvest.h"
#include "tests/game/GameFixture.h"

namespace th {

// Names Character's underscored fields in one place for the tests; renaming one there means
// changing it here.
struct CharacterTestAccess {
    static void SetSpeeds(Character& c, float speed, float rotateSpeed) {
        c._speed = speed;
        c._rotateSpeed = rotateSpeed;
    }
    static glm::vec3 movDir(const Character& c) { return c._movDir; }
};

namespace test {

// The game around the player: the world bend (3.5, offset 10), the main
// camera with its brain (a 1 s blend), the camera rig with the play and
// builder cameras, the player's object with its controllers, then the
// character on it: a capsule body on a flat ground (or in the air).
class PlayerFixture : public GameFixture {
protected:
    // Seconds. The brain's default blend takes it and the tests wait in multiples of it, so both
    // move together when it changes.
    static constexpr float kBlend = 1.0f;

    void BuildPlayer(bool withBuilder = true, bool withGround = true) {
        BuildGame();
        // Awakes wait until EndDeferAwake, so that components see the references wired in between
        // rather than nulls.
        scene().BeginDeferAwake();
        bend = scene().CreateObject("CurvedWorld")->AddComponent<CurvedWorldController>();
        bend->curvatureSize = 3.5f;
        bend->curvatureOffset = 10.0f;
        // The tests expect the player's bend tweens to go through this field; replacing it
        // redirects them.
        game->curvedWorldController = bend;

        SceneObject* camObject = scene().CreateObject("Main Camera");
        camera = camObject->AddComponent<Camera>();
        brain = camObject->AddComponent<CameraBrain>();
        brain->defaultBlend.time = kBlend;
        SceneObject* rig = scene().CreateObject("Cam");
        vCam = scene().CreateObject("vCam", rig)->AddComponent<VirtualCamera>();
        SceneObject* builderCam = scene().CreateObject("vCamBuilder", rig);
        builderCam->transform().SetRotation(Math::Euler(90, 0, 0));
        vCamBuilder = builderCam->AddComponent<VirtualCamera>();
        // The play camera keeps the default priority; the tests expect this one to be the active
        // camera once Build mode enables it.
        vCamBuilder->priority = 20;
        builderCam->AddComponent<CameraNoise>();
        cam = rig->AddComponent<Cam>();
        cam->qlCamera = camera;
        cam->vCam = vCam;
        cam->vCamBuilder = vCamBuilder;

        SceneObject* p = scene().CreateObject("Player");
        player = p->AddComponent<Player>();
        joystick = p->AddComponent<Joystick>();
        // Without it `builder` stays null, so code that reads builder->enabled(), such as Listen
        // in PlayerTest, cannot run on that build.
        if (withBuilder) builder = p->AddComponent<BuilderController>();
        scale = p->AddComponent<ScaleController>();

        if (withGround) {
            SceneObject* g = scene().CreateObject("Ground");
            // The box is 1 tall, so its centre sits half a unit below the surface: 2.0 - 0.5 = 1.5
            // puts the top at kGround.
            g->transform().SetPosition({0, kGround - 0.5f, 0});
            g->AddComponent<BoxCollider>()->size = {200, 1, 200};
        }
        SceneObject* c = scene().CreateObject("Character");
        body = c->AddComponent<Rigidbody>();
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        auto* capsule = c->AddComponent<CapsuleCollider>();
        capsule->radius = 0.35f;
        capsule->height = 1.75f;
        // Half the height, 1.75 / 2, which puts the capsule's foot at the object's origin.
        capsule->center = {0, 0.875f, 0};
        harvest = c->AddComponent<Harvest>();
        character = c->AddComponent<Character>();
        CharacterTestAccess::SetSpeeds(*character, kSpeed, 10.0f);
        player->character = character;
        scene().EndDeferAwake();
    }

    // A joystick report, as the character hears it.
    void Stick(glm::vec2 v, UiJoystick::e_Action a = UiJoystick::e_Action::EXECUTING) {
        joystick->onMove().Invoke(v, a);
    }

    static constexpr float kSpeed = 4.5f;
    static constexpr float kGround = 2.0f; // the character starts 0.1 above it

    CurvedWorldController* bend = nullptr;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
    VirtualCamera* vCam = nullptr;
    VirtualCamera* vCamBuilder = nullptr;
    Cam* cam = nullptr;
    Player* player = nullptr;
    Joystick* joystick = nullptr;
    BuilderController* builder = nullptr;
    ScaleController* scale = nullptr;
    Rigidbody* body = nullptr;
    Harvest* harvest = nullptr;
    Character* character = nullptr;
};

} // namespace test
} // namespace th
