/*
 * Plays the states of an AnimatorController on an object and its children. Each step advances the
 * state's time, fires the clip events it crossed, takes at most one transition and writes the
 * resulting pose to the transforms. The parameter setters only store values, which the next
 * transition test reads. Entry points bind through EnsureController, which starts over when the
 * controller or its version changes. Since event operations can call back into the animator,
 * `serial_` counts state entries and resets so that a running step can tell its state was
 * replaced.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"

namespace th {

TH_REGISTER_TYPE(Animator, void)

namespace {
using PT = AnimatorController::ParameterType;
using Channel = AnimatorController::Channel;

// A huge step of a short looping clip fires its events this many loops at most,
// so one frame stays bounded whatever the speed.
constexpr int kMaxLoopsPerStep = 16;

// The numbers are Access values passed as int, so this switch has to be kept in step with that
// enum.
const char* AccessText(int access) {
    switch (access) {
    case 0:
        return "a trigger";
    case 1:
    case 6:
        return "a bool";
    case 2:
    case 5:
        return "an int";
    default:
        return "a float";
    }
}
const char* TypeText(PT t) {
    switch (t) {
    case PT::Float:
        return "a float";
    case PT::Int:
        return "an int";
    case PT::Bool:
        return "a bool";
    case PT::Trigger:
        return "a trigger";
    }
    return "a parameter";
}
// Dumping as JSON adds the quotes and escapes special characters in names that come from data.
std::string Quoted(std::string_view s) {
    return Json(std::string(s)).dump();
}
} // namespace

void Animator::Reflect(Fields<Animator>& f) {
    f.Field("controller", &Animator::controller).Field("speed", &Animator::speed);
}

void Animator::Awake() {
    EnsureController();
}

void Animator::LateUpdate() {
    Step(Time::deltaTime());
}

// Const because the getters need it as well, hence the cast: the binding is treated as a cache.
// Returns false without a controller. `compiled_` points at the controller's own compiled data and
// is not owned here.
bool Animator::EnsureController() const {
    auto* self = const_cast<Animator*>(this);
    AnimatorController* ctl = controller.Get();
    if (!ctl) {
        if (bound_) {
            self->bound_ = nullptr;
            self->compiled_ = nullptr;
            self->state_ = -1;
            self->fromState_ = -1;
        }
        return false;
    }
    // The version check notices a controller edited in place. Rebinding resets everything, so
    // parameter values set earlier go back to their defaults and the default state starts again.
    if (ctl != bound_ || ctl->version() != boundVersion_ || !compiled_) {
        self->compiled_ = &ctl->Compile();
        self->bound_ = ctl;
        self->boundVersion_ = ctl->version();
        self->Reset(*compiled_);
    }
    return true;
}

// Needs `bound_` already set, as `values_` runs parallel to its parameters and is indexed by the
// same numbers. Clearing `targetsBound_` makes the next step look up the targets again.
void Animator::Reset(const AnimatorController::Compiled& c) {
    values_.resize(bound_->parameters.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const auto& p = bound_->parameters[i];
        values_[i] = {p.defaultFloat, p.defaultInt, p.defaultBool};
    }
    targets_.clear();
    targetsBound_ = false;
    settled_ = false;
    state_ = c.defaultState;
    time_ = 0;
    loops_ = 0;
    fromState_ = -1;
    ++serial_;
}

// ------------------------------------------------------------- parameters

Animator::Value* Animator::Find(std::string_view name, PT type, Access access) {
    if (!EnsureController()) return nullptr;
    const int i = bound_->FindParameter(name);
    if (i >= 0 && bound_->parameters[i].type == type) return &values_[i];
    if (bound_->TakeWarning(name, access)) {
        if (i < 0)
            Log::Warning(object().Path() + "/Animator: no parameter " + Quoted(name) + " in " + bound_->DisplayName());
        else
            Log::Warning(object().Path() + "/Animator: parameter " + Quoted(name) + " of " + bound_->DisplayName() +
                         " is " + TypeText(bound_->parameters[i].type) + ", not " + AccessText(access));
    }
    return nullptr;
}

const Animator::Value* Animator::Find(std::string_view name, Access access) const {
    auto* self = const_cast<Animator*>(this);
    if (!EnsureController()) return nullptr;
    const int i = bound_->FindParameter(name);
    if (i >= 0) {
        const PT t = bound_->parameters[i].type;
        // Reading is looser than writing in one case: GetBool also accepts a trigger and tells
        // whether it is still pending.
        const bool fits = access == kGetFloat ? t == PT::Float
                          : access == kGetInt ? t == PT::Int
                                              : (t == PT::Bool || t == PT::Trigger);
        if (fits) return &values_[i];
    }
    // Same wording as the setters.
    if (bound_->TakeWarning(name, access)) {
        if (i < 0)
            Log::Warning(self->object().Path() + "/Animator: no parameter " + Quoted(name) + " in " +
                         bound_->DisplayName());
        else
            Log::Warning(self->object().Path() + "/Animator: parameter " + Quoted(name) + " of " +
                         bound_->DisplayName() + " is " + TypeText(bound_->parameters[i].type) + ", not " +
                         AccessText(access));
    }
    return nullptr;
}

// The trigger stays set until a transition with a condition on it fires, ResetTrigger clears it or
// the animator is reset.
void Animator::SetTrigger(std::string_view name) {
    if (Value* v = Find(name, PT::Trigger, kTrigger)) v->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Value* v = Find(name, PT::Trigger, kTrigger)) v->b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (Value* v = Find(name, PT::Bool, kBool)) v->b = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (Value* v = Find(name, PT::Int, kInt)) v->i = value;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (Value* v = Find(name, PT::Float, kFloat)) v->f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Value* v = Find(name, kGetFloat);
    return v ? v->f : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
    const Value* v = Find(name, kGetInt);
    return v ? v->i : 0;
}
bool Animator::GetBool(std::string_view name) const {
    const Value* v = Find(name, kGetBool);
    return v ? v->b : false;
}
// Asks without logging a warning, so callers can probe for optional parameters.
bool Animator::HasParameter(std::string_view name) const {
    return EnsureController() && bound_->FindParameter(name) >= 0;
}

// ----------------------------------------------------------------- states

std::string_view Animator::currentState() const {
    // The view refers to the name stored in the controller, so it is valid only as long as that
    // string is.
    if (!EnsureController() || state_ < 0) return {};
    return compiled_->states[state_].source->name;
}

// Callers divide by this, so it must stay above zero. A clip that is not prepared yet also counts
// as one second.
float Animator::StateLength(int state) const {
    const AnimationClip* clip = compiled_->states[state].source->clip.Get();
    // A state without a clip keeps time as a one-second clip would (exit times work).
    return clip && clip->prepared() ? clip->Length() : 1.0f;
}

float Animator::StateRate(int state) const {
    const auto& s = compiled_->states[state];
    float rate = s.source->speed;
    // The parameter scales the state's own speed: speed 1.5 with a parameter of 2 plays at 3. A
    // negative index means no parameter.
    if (s.speedParameter >= 0) rate *= values_[s.speedParameter].f;
    // Playing backwards is not supported: a negative rate holds the pose.
    return rate > 0 && std::isfinite(rate) ? rate : 0.0f;
}

// The whole part counts finished loops: 2 loops and 0.5 s into a 2 s clip give 2.25. A state that
// does not loop keeps counting past 1 after its end.
float Animator::normalizedTime() const {
    if (!EnsureController() || state_ < 0) return 0;
    return static_cast<float>(loops_) + time_ / StateLength(state_);
}

bool Animator::Play(std::string_view state, float normalizedTime) {
    if (!EnsureController()) return false;
    const int s = bound_->FindState(state);
    if (s < 0) {
        if (bound_->TakeWarning(state, 100))
            Log::Warning(object().Path() + "/Animator: no state " + Quoted(state) + " in " + bound_->DisplayName());
        return false;
    }
    // A duration of 0 cuts to the state without a fade, and also drops a fade already running.
    // Pending triggers are left alone.
    Enter(s, 0, std::max(0.0f, normalizedTime));
    return true;
}

void Animator::Enter(int state, float duration, float normalizedTime) {
    // Only one outgoing state is kept. Entering with a fade during another fade makes the current
    // state the outgoing one and forgets the older.
    if (duration > 0 && state_ >= 0) {
        fromState_ = state_;
        // Time runs on past the end of a state that does not loop, so it is cut back to the last
        // frame, which is what was on screen.
        fromTime_ = compiled_->states[state_].source->loop ? time_ : std::min(time_, StateLength(state_));
        fadeElapsed_ = 0;
        fadeDuration_ = duration;
    } else {
        fromState_ = -1;
    }
    state_ = state;
    const float len = StateLength(state);
    // For a 4 s clip, 2.25 gives 2 loops and 1 s when looping; otherwise it gives 9 s, which is
    // past the end and shows the last frame.
    if (compiled_->states[state].source->loop) {
        loops_ = static_cast<int>(std::floor(normalizedTime));
        time_ = (normalizedTime - static_cast<float>(loops_)) * len;
    } else {
        loops_ = 0;
        time_ = normalizedTime * len;
    }
    settled_ = false;
    ++serial_;
}

// `n0` and `n1` are the normalized times before and after the step. All conditions must hold, and
// then the exit time if there is one; an empty condition list passes.
bool Animator::TransitionReady(const AnimatorController::RunTransition& t, float n0, float n1) const {
    for (std::uint32_t k = 0; k < t.conditionCount; ++k) {
        const auto& c = compiled_->conditions[t.firstCondition + k];
        const Value& v = values_[c.parameter];
        const PT type = bound_->parameters[c.parameter].type;
        using M = AnimatorController::ConditionMode;
        bool holds = false;
        // Modes that do not suit the type never hold: Greater and Less for bools and triggers, If
        // and IfNot for numbers. For Equals and NotEqual a nonzero threshold means true.
        if (type == PT::Bool || type == PT::Trigger) {
            switch (c.mode) {
            case M::If:
                holds = v.b;
                break;
            case M::IfNot:
                holds = !v.b;
                break;
            case M::Equals:
                holds = v.b == (c.threshold != 0);
                break;
            case M::NotEqual:
                holds = v.b != (c.threshold != 0);
                break;
            default:
                break;
            }
        } else {
            // Compared as double so that large ints stay exact; 16777217 would round to 16777216
            // as a float.
            const double x = type == PT::Int ? static_cast<double>(v.i) : static_cast<double>(v.f);
            const double th = c.threshold;
            switch (c.mode) {
            case M::Equals:
                holds = x == th;
                break;
            case M::NotEqual:
                holds = x != th;
                break;
            case M::Greater:
                holds = x > th;
                break;
            case M::Less:
                holds = x < th;
                break;
            default:
                break;
            }
        }
        if (!holds) return false;
    }
    // An exit time below 1 in a looping state is a moment in each loop, so conditions that fail
    // then have to wait for the next loop. In the other cases the transition stays ready once the
    // time is reached.
    if (t.hasExitTime) {
        if (compiled_->states[state_].source->loop && t.exitTime < 1) {
            // At that point of each loop: the step crossed k + exitTime.
            const float k = std::ceil(n0 - t.exitTime);
            // `k` is the first loop whose exit point is not before `n0`. With exit time 0.25, a
            // step from 1.8 to 2.3 gives k = 2, and 2.25 is inside, so it fires; a step from 1.3
            // to 1.5 also gives 2 and waits.
            if (!(k + t.exitTime < n1)) return false;
        } else if (n1 < t.exitTime) {
            return false;
        }
    }
    return true;
}

// Transitions from any state go before the state's own, and within each list the first ready one
// wins, so their order is their priority.
bool Animator::TryTransition(float n0, float n1) {
    const auto& c = *compiled_;
    const AnimatorController::RunTransition* fire = nullptr;
    for (const auto& t : c.anyTransitions) {
        // Otherwise a condition that stays true would enter the same state again on each step and
        // hold it at its start.
        if (t.to == state_ && !t.canTransitionToSelf) continue;
        if (TransitionReady(t, n0, n1)) {
            fire = &t;
            break;
        }
    }
    if (!fire) {
        for (const auto& t : c.stateTransitions[state_]) {
            if (TransitionReady(t, n0, n1)) {
                fire = &t;
                break;
            }
        }
    }
    if (!fire) return false;
    // Only the triggers this transition tested are used up; others stay pending for later
    // transitions.
    for (std::uint32_t k = 0; k < fire->conditionCount; ++k) {
        const int p = c.conditions[fire->firstCondition + k].parameter;
        if (bound_->parameters[p].type == PT::Trigger) values_[p].b = false;
    }
    Enter(fire->to, fire->duration, 0);
    return true;
}

// ----------------------------------------------------------------- events

void Animator::FireEvents(int state, float from, float to, bool loop) {
    AnimationClip* clip = compiled_->states[state].source->clip.Get();
    // A step that moves no time fires nothing, so an event at 0 waits until playback advances.
    if (!clip || clip->events.empty() || !(to > from)) return;
    const float len = StateLength(state);
    const Ref<Animator> self(this);
    const std::uint32_t serial = serial_;
    const int loopsToScan = loop ? kMaxLoopsPerStep : 1;
    for (int k = 0; k < loopsToScan; ++k) {
        const float base = static_cast<float>(k) * len;
        if (loop && base >= to) break;
        for (std::size_t e = 0; e < clip->events.size(); ++e) {
            const float t = clip->events[e].time;
            bool crossed;
            if (loop) {
                crossed = t + base >= from && t + base < to;
            } else if (t < len) {
                // The start is included and the end is not, so neighbouring steps do not both fire
                // an event on their border: one at 0.5 is skipped by 0.4 to 0.5 and fired by 0.5
                // to 0.6.
                crossed = t >= from && t < to;
            } else { // at the very end: once, when the end is reached
                crossed = from < len && to >= len;
            }
            if (!crossed) continue;
            // The operation may change this animator, its object or the clip;
            // stop at the first sign of it.
            const std::string& operation = clip->events[e].operation;
            SceneObject& obj = object();
            bool handled = false;
            // Goes by index and reads the size anew each time because an operation may add or
            // remove components. Every component that has the operation is called, not just the
            // first.
            for (std::size_t i = 0; i < obj.components().size(); ++i) {
                Component* comp = obj.components()[i].get();
                if (comp->destroyRequested()) continue;
                const TypeInfo* type = TypeRegistry::Of(*comp);
                const TypeInfo::Operation* op = type ? type->FindOperation(operation) : nullptr;
                if (!op) continue;
                handled = true;
                (*op)(*comp);
                // The call may have destroyed this animator, so this comes before any member is
                // read again.
                if (!self) return;
            }
            if (!handled && clip->TakeEventReport(e))
                Log::Error(clip->DisplayName() + ": events[" + std::to_string(e) + "] " + Quoted(operation) + " at " +
                           detail::FloatJson(t).dump() + " s: no component on " + obj.Path() + " has that operation");
            // A new serial means the state was entered anew or reset, and the old state's
            // remaining events are dropped. Losing the controller clears `compiled_` without
            // changing the serial, so it is tested separately.
            if (serial != serial_ || compiled_ == nullptr || e >= clip->events.size()) return;
        }
    }
}

// ------------------------------------------------------------------- pose

void Animator::Rebind() {
    if (!EnsureController()) return;
    const auto& bindings = compiled_->bindings;
    targets_.resize(bindings.size());
    pose_.resize(bindings.size());
    fromPose_.resize(bindings.size());
    for (std::size_t b = 0; b < bindings.size(); ++b) {
        const auto& binding = bindings[b];
        Transform* t = binding.path.empty() ? &transform() : transform().Find(binding.path);
        Target& target = targets_[b];
        target.object = t ? &t->object() : nullptr;
        if (!t) {
            // The flag lives in the controller's compiled data, so animators that share a
            // controller give one warning between them.
            if (!binding.missingReported) {
                binding.missingReported = true;
                Log::Warning(object().Path() + "/Animator: " + bound_->DisplayName() + " animates " +
                             Quoted(binding.path) + ", which is not a child here");
            }
            continue;
        }
        // A binding drives a single channel, so one vector serves as rest scale or rest position.
        target.restVector = binding.channel == Channel::Scale ? t->localScale() : t->localPosition();
        target.restRotation = t->localRotation();
    }
    targetsBound_ = true;
    settled_ = false;
}

void Animator::SamplePose(int state, float time, std::vector<Pose>& pose) const {
    // Starting from rest gives each binding a value even if this state's clip does not move it;
    // such a target returns to rest when the state changes, and fades have both ends to blend.
    for (std::size_t b = 0; b < pose.size(); ++b) {
        pose[b].v = targets_[b].restVector;
        pose[b].q = targets_[b].restRotation;
    }
    const auto& s = compiled_->states[state];
    const AnimationClip* clip = s.source->clip.Get();
    if (!clip) return;
    for (std::uint32_t u = 0; u < s.curveCount; ++u) {
        const auto& use = compiled_->curveUses[s.firstCurve + u];
        // The indices date from compiling, and the clip's curves may have been edited since.
        if (use.curve >= clip->curves.size()) continue;
        const auto& curve = clip->curves[use.curve];
        const Target& rest = targets_[use.binding];
        Pose& p = pose[use.binding];
        switch (compiled_->bindings[use.binding].channel) {
        case Channel::Rotation: {
            const glm::quat q = AnimationClip::SampleRotation(curve, time);
            // With the rest rotation on the left, the clip's turn happens in the rest pose's own
            // axes.
            p.q = curve.relative ? rest.restRotation * q : q;
            break;
        }
        case Channel::Position: {
            const glm::vec3 v = AnimationClip::SampleVector(curve, time);
            // A rest height of 2 with a relative key of 1 gives 3; an absolute key gives 1.
            p.v = curve.relative ? rest.restVector + v : v;
            break;
        }
        case Channel::Scale: {
            const glm::vec3 v = AnimationClip::SampleVector(curve, time);
            p.v = curve.relative ? rest.restVector * v : v;
            break;
        }
        }
    }
}

void Animator::ApplyPose() {
    if (settled_ || state_ < 0 || pose_.empty()) return;
    const auto& s = compiled_->states[state_];
    const float len = StateLength(state_);
    SamplePose(state_, s.source->loop ? time_ : std::min(time_, len), pose_);
    const bool fading = fromState_ >= 0;
    if (fading) {
        SamplePose(fromState_, fromTime_, fromPose_);
        // Enter sets the outgoing state only with a positive duration, so this does not divide by
        // zero. 0.1 s into a 0.4 s fade weighs the new pose 0.25.
        const float w = std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f);
        for (std::size_t b = 0; b < pose_.size(); ++b) {
            pose_[b].v = glm::mix(fromPose_[b].v, pose_[b].v, w);
            pose_[b].q = Math::Slerp(fromPose_[b].q, pose_[b].q, w);
        }
    }
    const auto& bindings = compiled_->bindings;
    for (std::size_t b = 0; b < bindings.size(); ++b) {
        // Empty when the path was not found or the object is gone; the other targets still move.
        SceneObject* o = targets_[b].object.Get();
        if (!o) continue;
        Transform& t = o->transform();
        // Writing only what changed keeps still objects still for the
        // renderer and the physics sync.
        switch (bindings[b].channel) {
        case Channel::Position:
            if (t.localPosition() != pose_[b].v) t.SetLocalPosition(pose_[b].v);
            break;
        case Channel::Scale:
            if (t.localScale() != pose_[b].v) t.SetLocalScale(pose_[b].v);
            break;
        case Channel::Rotation:
            if (t.localRotation() != pose_[b].q) t.SetLocalRotation(pose_[b].q);
            break;
        }
    }
    // Once the final pose is written, later steps skip sampling until a state is entered or the
    // targets are bound again. Until then, changes that other code makes to these transforms stay.
    settled_ = !fading && (s.curveCount == 0 || (!s.source->loop && time_ >= len));
}

// ------------------------------------------------------------------- step

void Animator::Step(float deltaTime) {
    if (!EnsureController()) {
        if (!noControllerReported_) {
            noControllerReported_ = true;
            Log::Warning(object().Path() + "/Animator: no controller; nothing is animated");
        }
        return;
    }
    if (state_ < 0) return;
    if (!targetsBound_) Rebind();
    // Negative, NaN or infinite products become 0: time holds, but the pose is still applied.
    const float d = deltaTime * speed > 0 && std::isfinite(deltaTime * speed) ? deltaTime * speed : 0.0f;
    const auto& s = compiled_->states[state_];
    const bool loop = s.source->loop;
    const float len = StateLength(state_);
    const float rate = d * StateRate(state_);
    const float advance = std::isfinite(rate) ? rate : 0.0f; // absurd speeds from data hold
    const float n0 = static_cast<float>(loops_) + time_ / len;
    const float from = time_;
    if (loop) {
        // With a 2 s clip at 1.5 s and an advance of 3, t is 4.5: two more loops and 0.5 s. The
        // cap keeps the cast to int in range, and time that rounds up to the full length goes back
        // to 0.
        const float t = time_ + advance;
        const float whole = std::floor(t / len);
        loops_ = static_cast<int>(std::min(static_cast<float>(loops_) + whole, 1e9f));
        time_ = std::clamp(t - whole * len, 0.0f, len);
        if (time_ >= len) time_ = 0;
    } else {
        // Not stopped at the end, so exit times above 1 can be reached; the cap keeps the value
        // finite.
        time_ = std::min(time_ + advance, len * 1e6f);
    }
    const float n1 = static_cast<float>(loops_) + time_ / len;

    const std::uint32_t serial = serial_;
    const Ref<Animator> self(this);
    FireEvents(state_, from, from + advance, loop);
    if (!self || !compiled_ || state_ < 0) return;
    if (serial != serial_) { // an event changed the state: show it
        ApplyPose();
        return;
    }
    if (fromState_ >= 0) {
        const float fromLen = StateLength(fromState_);
        // The outgoing state keeps playing at its own rate during the fade, but fires no events.
        fromTime_ += d * StateRate(fromState_);
        fromTime_ =
            compiled_->states[fromState_].source->loop ? std::fmod(fromTime_, fromLen) : std::min(fromTime_, fromLen);
        // The fade follows the animator's speed, not the state's, so a slow state does not stretch
        // it.
        fadeElapsed_ += d;
        if (fadeElapsed_ >= fadeDuration_) fromState_ = -1;
        settled_ = false;
    }
    TryTransition(n0, n1);
    ApplyPose();
}

} // namespace th
