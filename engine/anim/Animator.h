#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/AnimatorController.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

// Runs an AnimatorController on its object: parameters set by name drive the
// state machine, the playing state's clip moves the object's transform and
// its children's (by path), and the clip's events call operations of the
// components on this object. Steps after all frame updates, in game time.
//
// Every property a clip of the controller animates is written by the
// animator: by the playing clip, else back to the value it had when the
// animator first stepped (its rest pose); once the pose stands still nothing
// is written until the state changes. Leave such properties to the animator.
class Animator : public Component {
public:
    Ref<AnimatorController> controller;
    float speed = 1; // multiplies every state's rate

    static void Reflect(Fields<Animator>& f);

    // Parameters by name. Allocates nothing. A name the controller lacks (or
    // of another type) is warned about once per controller and changes nothing.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    // Unknown names give 0 / false (warned about once).
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const; // a bool, or whether a trigger is set
    bool HasParameter(std::string_view name) const;

    // Jumps to a state at once (no crossfade), at a normalised time; false
    // (with a warning) when the controller has no such state.
    bool Play(std::string_view state, float normalizedTime = 0);
    // The playing state's name; empty when nothing plays.
    std::string_view currentState() const;
    bool IsInState(std::string_view state) const { return !currentState().empty() && currentState() == state; }
    // Loops done plus the fraction of the current one (a non-looping state
    // goes past 1 and stays there).
    float normalizedTime() const;
    bool isInTransition() const { return fromState_ >= 0; }

    // Advances the state machine and the pose by `deltaTime` seconds (scaled
    // by `speed`); LateUpdate calls it with the frame's game time.
    void Step(float deltaTime);
    // Finds the animated transforms again and takes their present values as
    // the rest pose (after children were added or replaced).
    void Rebind();

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Target {
        Ref<SceneObject> object;
        glm::vec3 restVector{0.0f};
        glm::quat restRotation{1, 0, 0, 0};
    };
    struct Pose {
        glm::vec3 v{0.0f};
        glm::quat q{1, 0, 0, 0};
    };
    enum Access : int { kTrigger, kBool, kInt, kFloat, kGetFloat, kGetInt, kGetBool };

    bool EnsureController() const; // parameters ready; false without a controller
    void Reset(const AnimatorController::Compiled& c);
    Value* Find(std::string_view name, AnimatorController::ParameterType type, Access access);
    const Value* Find(std::string_view name, Access access) const;
    float StateLength(int state) const;
    float StateRate(int state) const;
    void FireEvents(int state, float from, float to, bool loop);
    bool TransitionReady(const AnimatorController::RunTransition& t, float n0, float n1) const;
    bool TryTransition(float n0, float n1);
    void Enter(int state, float duration, float normalizedTime);
    void SamplePose(int state, float time, std::vector<Pose>& pose) const;
    void ApplyPose();

    const AnimatorController::Compiled* compiled_ = nullptr;
    AnimatorController* bound_ = nullptr; // the controller `compiled_` belongs to
    std::uint32_t boundVersion_ = 0;
    bool noControllerReported_ = false;
    bool targetsBound_ = false;
    bool settled_ = false; // the written pose cannot change until the state does

    std::vector<Value> values_;
    std::vector<Target> targets_;
    std::vector<Pose> pose_, fromPose_;

    int state_ = -1;
    float time_ = 0; // seconds into the current loop (a non-looping state: since entry)
    int loops_ = 0;
    int fromState_ = -1; // crossfading from
    float fromTime_ = 0;
    float fadeElapsed_ = 0, fadeDuration_ = 0;
    std::uint32_t serial_ = 0; // bumped by each state change (events may cause one)
};

} // namespace th
