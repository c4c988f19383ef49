#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/scene/Scene.h"

namespace th::animtest {

// A component whose operations animation events call; it records them in order.
class AnimProbe : public Component {
public:
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static int& Count() {
        static int count = 0;
        return count;
    }
    void Step() {
        Calls().push_back(object().name() + ".Step");
        ++Count();
    }
    void A() { Calls().push_back("A"); }
    void B() { Calls().push_back("B"); }
    void C() { Calls().push_back("C"); }
    void Tally() { ++Count(); } // allocation-free
    void Kick();                // sets the trigger "Go" on the animator beside it
    void Vanish();              // destroys its own object at once
    static void Reflect(Fields<AnimProbe>& f);
};

// A second type with an operation of the same name: an event reaches both.
class AnimProbeTwin : public Component {
public:
    void Step() { AnimProbe::Calls().push_back(object().name() + ".Twin.Step"); }
    static void Reflect(Fields<AnimProbeTwin>& f);
};

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetTimeScale(1);
        AnimProbe::Calls().clear();
        AnimProbe::Count() = 0;
    }
    void TearDown() override {
        Assets::UnloadAll();
        Time::SetTimeScale(1);
    }

    // A clip or controller from the text of its file, filed under "mem/<name>".
    template <class T> T* LoadJson(const std::string& name, std::string_view json) {
        auto* a = dynamic_cast<T*>(Assets::LoadJsonText("mem/" + name, json));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // An object "Rig" with a child "Body" and grandchild "Body/Arm", and an
    // animator running `ctl`.
    Animator* MakeRig(AnimatorController* ctl, const char* name = "Rig") {
        SceneObject* root = scene.CreateObject(name);
        SceneObject* body = scene.CreateObject("Body", root);
        scene.CreateObject("Arm", body);
        auto* a = root->AddComponent<Animator>();
        a->controller = ctl;
        return a;
    }
    static Transform& Arm(Animator* a) { return *a->transform().Find("Body/Arm"); }

    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            scene.Frame(dt);
    }

    Scene scene;
};

} // namespace th::animtest
