#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"

namespace th {

// The state machine an Animator runs: parameters with their defaults, states
// that play clips, and transitions between them that follow the parameters.
// A data asset (docs/anim.md shows the file).
class AnimatorController : public Asset {
public:
    enum class ParameterType : std::uint8_t { Float, Int, Bool, Trigger };

    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Float;
        float defaultFloat = 0;
        int defaultInt = 0;
        bool defaultBool = false;
        static void Reflect(Fields<Parameter>& f);
    };

    struct State {
        std::string name;
        Ref<AnimationClip> clip;    // none: the state holds the rest pose
        float speed = 1;            // playback rate
        std::string speedParameter; // a float parameter multiplying `speed`; empty: none
        bool loop = true;
        static void Reflect(Fields<State>& f);
    };

    // If: a trigger is set / a bool is true. IfNot: a bool is false.
    // Equals, NotEqual: a bool, int or float against `threshold` (a bool's
    // threshold is 0 or 1). Greater, Less: an int or float.
    enum class ConditionMode : std::uint8_t { If, IfNot, Equals, NotEqual, Greater, Less };

    struct Condition {
        std::string parameter;
        ConditionMode mode = ConditionMode::If;
        float threshold = 0;
        static void Reflect(Fields<Condition>& f);
    };

    // From a state (or kAnyState) to a state, when every condition holds and,
    // with hasExitTime, once the state's normalised time reaches exitTime
    // (in a looping state below 1: at that point of every loop). The triggers
    // named by the conditions are consumed when it fires. `duration` seconds
    // of crossfade from the old pose.
    struct Transition {
        std::string from;
        std::string to;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;
        float duration = 0;
        // From kAnyState: may it restart the state that is already playing?
        bool canTransitionToSelf = false;
        static void Reflect(Fields<Transition>& f);
    };

    static constexpr std::string_view kAnyState = "Any State";

    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::string defaultState; // empty: the first state
    std::vector<Transition> transitions;

    static void Reflect(Fields<AnimatorController>& f);

    // ---- the checked form the animators run (built on first use)

    enum class Channel : std::uint8_t { Position, Rotation, Scale };
    struct Binding { // one animated property of one transform, shared by the clips
        std::string path;
        Channel channel;
        mutable bool missingReported = false;
    };
    struct CurveUse {
        std::uint32_t curve;   // index in the clip's curves
        std::uint32_t binding; // index in bindings
    };
    struct RunState {
        const State* source;
        int speedParameter;                   // index of a float parameter, or -1
        std::uint32_t firstCurve, curveCount; // range of curveUses
    };
    struct RunCondition {
        int parameter;
        ConditionMode mode;
        float threshold;
    };
    struct RunTransition {
        int from; // -1: any state
        int to;
        std::uint32_t firstCondition, conditionCount;
        bool hasExitTime;
        float exitTime;
        float duration;
        bool canTransitionToSelf;
    };
    struct Compiled {
        std::vector<std::uint32_t> parameterHashes; // beside `parameters`, same order
        std::vector<RunState> states;
        std::vector<RunCondition> conditions;
        std::vector<RunTransition> anyTransitions;
        std::vector<std::vector<RunTransition>> stateTransitions;
        std::vector<Binding> bindings;
        std::vector<CurveUse> curveUses;
        int defaultState = -1;
        std::uint32_t version = 0;
    };

    // Checks the controller and its clips once, logging what is wrong with
    // the file's name and the field path; a bad transition is dropped, a bad
    // speed parameter ignored.
    const Compiled& Compile();
    // Call after editing a controller in code that animators already run:
    // they rebuild their state from it at their next step.
    void Changed();
    std::uint32_t version() const { return version_; }

    // Index of a parameter, -1 when there is none; allocates nothing.
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;
    static std::uint32_t Hash(std::string_view name);

    // Whether a warning about this (parameter name, kind of access) is new.
    bool TakeWarning(std::string_view name, int kind) const;
    std::string DisplayName() const;

private:
    std::unique_ptr<Compiled> compiled_;
    std::uint32_t version_ = 0;
    mutable std::vector<std::uint64_t> warned_;
};

} // namespace th
