#pragma once
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace th::test {

// A component holding the values the value tweens drive.
class TweenHolder : public Component {
public:
    float value = 0;
    Color color{0, 0, 0, 0};
    int sets = 0; // setter calls

    Tween FloatTo(float end, float duration) {
        return Tween::To(
            this, [this] { return value; },
            [this](float v) {
                value = v;
                ++sets;
            },
            end, duration);
    }
};

// A scene stepped with a fixed frame duration.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Time::SetTimeScale(1); }
    void TearDown() override { Time::SetTimeScale(1); }

    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i)
            scene.Frame(dt);
    }
    TweenHolder* NewHolder(const char* name = "holder") {
        return scene.CreateObject(name)->AddComponent<TweenHolder>();
    }

    Scene scene;
};

} // namespace th::test
