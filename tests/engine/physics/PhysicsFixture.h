/*
 * Gives physics tests a fresh scene with its world, and helpers that place an object and hang one
 * collider on it. Tests build their objects first, then call Steps to let simulation and moved
 * transforms take effect.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace th::test {

// A scene with a physics world, stepped by whole fixed steps.
class PhysicsTest : public ::testing::Test {
protected:
    // Time scale and physics settings are shared statics that outlive a test, so they are set here
    // before the world is fetched, and the physics settings are reset again in TearDown for
    // whichever test runs next.
    void SetUp() override {
        Time::SetTimeScale(1);
        Physics::ResetSettings();
        world = &PhysicsWorld::Of(scene);
    }
    void TearDown() override { Physics::ResetSettings(); }

    // Each frame lasts exactly one fixed step, so at time scale 1 n frames give n steps.
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            scene.Frame(Time::fixedDeltaTime());
    }
    SceneObject* At(const std::string& name, glm::vec3 p, int layer = 0) {
        SceneObject* o = scene.CreateObject(name);
        o->transform().SetPosition(p);
        o->SetLayer(layer);
        return o;
    }
    SphereCollider* Sphere(const std::string& name, glm::vec3 p, float r = 0.5f, int layer = 0) {
        auto* c = At(name, p, layer)->AddComponent<SphereCollider>();
        c->radius = r;
        return c;
    }
    BoxCollider* Box(const std::string& name, glm::vec3 p, glm::vec3 size = glm::vec3(1), int layer = 0) {
        auto* c = At(name, p, layer)->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }
    // The height h includes both round caps, and the shape is centred on the object's origin. A
    // test that wants the origin at the feet sets center.y to h / 2 afterwards.
    CapsuleCollider* Capsule(const std::string& name, glm::vec3 p, float r, float h, int layer = 0) {
        auto* c = At(name, p, layer)->AddComponent<CapsuleCollider>();
        c->radius = r;
        c->height = h;
        return c;
    }

    Scene scene;
    PhysicsWorld* world = nullptr;
};

} // namespace th::test
