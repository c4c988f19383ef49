#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/data/Assets.h"
#include "engine/scene/Scene.h"

namespace th::content {

// Stands in for the game's component that relays the swing's impact to the
// harvest: it counts the calls and keeps the animator's time at each.
class SwingProbe : public Component {
public:
    std::vector<float> hits; // the state's normalised time at each call
    void TriggerActionHarvest();
    static void Reflect(Fields<SwingProbe>& f);
};

// The character's model copied from its template into a scene of its own.
class CharacterContent : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // A copy of the template at `position`, with a probe beside its animator.
    SceneObject* Spawn(glm::vec3 position = glm::vec3(0));
    static Animator* AnimatorOf(SceneObject* model) { return model->GetComponent<Animator>(); }
    static SwingProbe* ProbeOf(SceneObject* model) { return model->GetComponent<SwingProbe>(); }
    // The object at `path` below the model ("Body/ArmR/HandR/Axe"), or null.
    static SceneObject* Part(SceneObject* model, std::string_view path);

    // Runs whole frames (the animators step in them).
    void Frames(int n);
    // What the harvesting code does when a harvest starts.
    static void StartAction(Animator* a, int typeAction);

    Scene scene;
};

} // namespace th::content
