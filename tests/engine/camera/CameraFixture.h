/*
 * Sets up a scene with one real camera driven by a brain, and gives the camera tests the means to
 * add virtual cameras, step frames and read the resulting pose. Changes to the scene reach the
 * camera when Frames runs, so a test changes things first, steps, then compares. The comparison
 * helpers allow for float rounding.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/CameraSystem.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace th::test {

// A main camera with a brain, and virtual cameras made to order. Frames are a
// quarter second so blend fractions come out exact.
class CameraRig : public ::testing::Test {
protected:
    static constexpr float kStep = 0.25f;

    void SetUp() override {
        // The time scale is global and outlives the scene, so it is set before each test and put
        // back in TearDown for whatever runs next.
        Time::SetTimeScale(1);
        SceneObject* o = scene.CreateObject("Main Camera");
        // Far from the positions the tests use, so an untouched camera is easy to tell from a
        // placed one.
        o->transform().SetPosition({100, 100, 100});
        camera = o->AddComponent<Camera>();
        brain = o->AddComponent<CameraBrain>();
        brain->defaultBlend.style = CameraBlendDefinition::Style::EaseInOut;
        // One second is four steps of kStep, giving blend times of 0.25, 0.5, 0.75 and 1.
        brain->defaultBlend.time = 1;
    }
    void TearDown() override { Time::SetTimeScale(1); }

    VirtualCamera* MakeVCam(std::string name, glm::vec3 position, glm::vec3 euler = {0, 0, 0}, int priority = 10,
                            float fov = 60, bool enabled = true) {
        SceneObject* o = scene.CreateObject(std::move(name));
        o->transform().SetPosition(position);
        o->transform().SetRotation(Math::Euler(euler));
        auto* v = o->AddComponent<VirtualCamera>();
        v->priority = priority;
        v->fieldOfView = fov;
        // Comes after the pose, priority and field of view, and before any frame has run, so a
        // camera made disabled is not shown in between.
        v->SetEnabled(enabled);
        return v;
    }
    void Frames(int n = 1, float dt = kStep) {
        for (int i = 0; i < n; ++i)
            scene.Frame(dt);
    }
    glm::vec3 CameraPosition() const { return camera->transform().position(); }
    glm::quat CameraRotation() const { return camera->transform().rotation(); }

    Scene scene;
    // Set in SetUp and not owned here; both point at components of the main camera's object in the
    // scene.
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
};

// The tolerance applies to each axis by itself, not to the distance between the points.
inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// Same rotation (q and -q alike).
inline void ExpectSameRotation(const glm::quat& a, const glm::quat& b, float degrees = 0.05f) {
    EXPECT_LT(Math::Angle(a, b), degrees);
}

} // namespace th::test
