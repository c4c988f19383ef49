/*
 * Names the controller's fields for reflection and turns its name-based parameters, states and
 * transitions into the index tables that Compile returns. Those tables are built on the first call
 * and kept in compiled_ until Changed drops them and raises version_. Names are resolved by linear
 * searches in which the first match wins, so a repeated name reaches its earliest holder. Faults
 * in the data are logged, not thrown: Compile still produces tables, with bad transitions left out
 * and bad references replaced by a default.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace th {

TH_REGISTER_TYPE(AnimatorController, void)

void AnimatorController::Parameter::Reflect(Fields<Parameter>& f) {
    f.Enum<ParameterType>({{"Float", ParameterType::Float},
                           {"Int", ParameterType::Int},
                           {"Bool", ParameterType::Bool},
                           {"Trigger", ParameterType::Trigger}})
        .Field("name", &Parameter::name)
        .Field("type", &Parameter::type)
        .Field("defaultFloat", &Parameter::defaultFloat)
        .Field("defaultInt", &Parameter::defaultInt)
        .Field("defaultBool", &Parameter::defaultBool);
}

void AnimatorController::State::Reflect(Fields<State>& f) {
    f.Field("name", &State::name)
        .Field("clip", &State::clip)
        .Field("speed", &State::speed)
        .Field("speedParameter", &State::speedParameter)
        .Field("loop", &State::loop);
}

void AnimatorController::Condition::Reflect(Fields<Condition>& f) {
    f.Enum<ConditionMode>({{"If", ConditionMode::If},
                           {"IfNot", ConditionMode::IfNot},
                           {"Equals", ConditionMode::Equals},
                           {"NotEqual", ConditionMode::NotEqual},
                           {"Greater", ConditionMode::Greater},
                           {"Less", ConditionMode::Less}})
        .Field("parameter", &Condition::parameter)
        .Field("mode", &Condition::mode)
        .Field("threshold", &Condition::threshold);
}

void AnimatorController::Transition::Reflect(Fields<Transition>& f) {
    f.Field("from", &Transition::from)
        .Field("to", &Transition::to)
        .Field("conditions", &Transition::conditions)
        .Field("hasExitTime", &Transition::hasExitTime)
        .Field("exitTime", &Transition::exitTime)
        .Field("duration", &Transition::duration)
        .Field("canTransitionToSelf", &Transition::canTransitionToSelf);
}

void AnimatorController::Reflect(Fields<AnimatorController>& f) {
    f.Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("defaultState", &AnimatorController::defaultState)
        .Field("transitions", &AnimatorController::transitions);
}

// Different names can share a 32-bit value, so a match still needs the names compared, as
// FindParameter does.
std::uint32_t AnimatorController::Hash(std::string_view name) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (const char c : name) {
        // Where char is signed, a byte above 127 would be sign-extended and alter the upper 24
        // bits too; the cast keeps the hash equal on every platform.
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// Falls back from asset path to object name to a fixed word, so a log line never starts with an
// empty name.
std::string AnimatorController::DisplayName() const {
    if (!assetPath().empty()) return assetPath() + ".json";
    return name().empty() ? std::string("AnimatorController") : name();
}

// Frees the tables, so a reference obtained from Compile dangles after this call. A holder must
// compare version() with the number it stored before it uses its old pointer. Clearing warned_
// lets a name that is still wrong be reported again.
void AnimatorController::Changed() {
    compiled_.reset();
    warned_.clear();
    ++version_;
}

// With the tables built, the integer comparison rules out nearly all entries and the string
// comparison settles hash collisions. Before that, and while Compile is running, names are
// compared directly.
int AnimatorController::FindParameter(std::string_view name) const {
    if (compiled_) {
        const std::uint32_t h = Hash(name);
        const auto& hashes = compiled_->parameterHashes;
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            // The index runs over the hashes, not over `parameters`, so the two must have the same
            // length and order. Adding, removing or renaming a parameter needs Changed before the
            // next lookup.
            if (hashes[i] == h && parameters[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

bool AnimatorController::TakeWarning(std::string_view name, int kind) const {
    // The kind fills the low 8 bits and the hash the 32 above them, so kinds 0 to 255 stay apart
    // for one name: hash 0x12345678 with kind 3 gives 0x1234567803.
    const std::uint64_t key = (static_cast<std::uint64_t>(Hash(name)) << 8) | static_cast<std::uint8_t>(kind);
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return false;
    // Asking also records the key, so a caller that gets true is the one that has to log.
    warned_.push_back(key);
    return true;
}

namespace {
const char* TypeText(AnimatorController::ParameterType t) {
    switch (t) {
    case AnimatorController::ParameterType::Float:
        return "a float";
    case AnimatorController::ParameterType::Int:
        return "an int";
    case AnimatorController::ParameterType::Bool:
        return "a bool";
    case AnimatorController::ParameterType::Trigger:
        return "a trigger";
    }
    return "a parameter";
}

// Which condition modes each parameter type can be tested with.
bool ModeFits(AnimatorController::ParameterType t, AnimatorController::ConditionMode m) {
    using P = AnimatorController::ParameterType;
    using M = AnimatorController::ConditionMode;
    // A mode that does not fit makes Compile drop the whole transition, not just the condition.
    switch (t) {
    case P::Trigger:
        return m == M::If;
    case P::Bool:
        return m == M::If || m == M::IfNot || m == M::Equals || m == M::NotEqual;
    case P::Int:
    case P::Float:
        return m == M::Equals || m == M::NotEqual || m == M::Greater || m == M::Less;
    }
    return false;
}

// Dumping through Json adds the quotes and escapes quotes or control characters inside the name,
// which keeps the log message readable.
std::string Quoted(std::string_view s) {
    return Json(std::string(s)).dump();
}
} // namespace

// The order matters: states look up parameters, and transitions look up both states and
// parameters. The result points into `states`, so that vector must not be changed while the tables
// are in use unless Changed follows.
const AnimatorController::Compiled& AnimatorController::Compile() {
    if (compiled_) return *compiled_;
    auto c = std::make_unique<Compiled>();
    c->version = version_;
    const std::string file = DisplayName();
    auto error = [&](const std::string& where, const std::string& text) {
        Log::Error(file + ": " + where + ": " + text);
    };

    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const auto& p = parameters[i];
        if (p.name.empty()) error("parameters[" + std::to_string(i) + "]/name", "expected a name, got \"\"");
        for (std::size_t j = 0; j < i; ++j) {
            if (parameters[j].name == p.name)
                error("parameters[" + std::to_string(i) + "]/name",
                      "expected a name not used before, got " + Quoted(p.name) + "; the first one is used");
        }
        // Pushed even for an empty or repeated name, because hash i has to belong to parameter i.
        c->parameterHashes.push_back(Hash(p.name));
    }

    for (std::size_t i = 0; i < states.size(); ++i) {
        State& s = states[i];
        const std::string where = "states[" + std::to_string(i) + "]";
        // The state is kept, but a transition whose `from` is this text is read as starting from
        // any state, so the state cannot have transitions of its own.
        if (s.name == kAnyState) error(where + "/name", "expected a state name, got " + Quoted(s.name));
        for (std::size_t j = 0; j < i; ++j) {
            if (states[j].name == s.name)
                error(where + "/name",
                      "expected a name not used before, got " + Quoted(s.name) + "; transitions reach the first one");
        }
        // The state's curve uses start at the present end of curveUses. They stay contiguous
        // because each state is finished before the next one begins.
        RunState rs{&s, -1, static_cast<std::uint32_t>(c->curveUses.size()), 0};
        if (!s.speedParameter.empty()) {
            const int p = FindParameter(s.speedParameter);
            if (p < 0 || parameters[p].type != ParameterType::Float)
                error(where + "/speedParameter",
                      "expected a float parameter, got " + Quoted(s.speedParameter) + "; the state plays at its speed");
            else
                rs.speedParameter = p;
        }
        // A state without a clip adds no curve uses, so its range is empty.
        if (AnimationClip* clip = s.clip.Get()) {
            if (!clip->prepared()) clip->Prepare();
            for (std::size_t k = 0; k < clip->curves.size(); ++k) {
                const auto& curve = clip->curves[k];
                // A curve without keys creates no binding, yet k still counts it, so the stored
                // index stays valid in the clip's own list.
                if (curve.keys.empty()) continue;
                const Channel ch = curve.property == AnimationClip::Property::LocalPosition ? Channel::Position
                                   : curve.property == AnimationClip::Property::LocalScale  ? Channel::Scale
                                                                                            : Channel::Rotation;
                // Looks for a binding with the same path and channel. If two clips both rotate
                // "Hips", the first adds binding 0 and the second finds b = 0 and adds only a use.
                // When nothing matches, b equals the size, which is just the index push_back
                // fills.
                std::uint32_t b = 0;
                while (b < c->bindings.size() && !(c->bindings[b].channel == ch && c->bindings[b].path == curve.path))
                    ++b;
                if (b == c->bindings.size()) c->bindings.push_back({curve.path, ch});
                c->curveUses.push_back({static_cast<std::uint32_t>(k), b});
            }
        } else if (s.clip.IsAssigned()) {
            error(where + "/clip", "expected a live clip, got one that was unloaded");
        }
        rs.curveCount = static_cast<std::uint32_t>(c->curveUses.size()) - rs.firstCurve;
        c->states.push_back(rs);
    }
    // Every state gets a list, even an empty one, so a state index can be used here directly.
    c->stateTransitions.resize(states.size());

    if (!states.empty()) {
        // FindState gives -1 for an unknown name, which is replaced by 0 below. With no states at
        // all, defaultState keeps its initial -1.
        c->defaultState = defaultState.empty() ? 0 : FindState(defaultState);
        if (c->defaultState < 0) {
            error("defaultState",
                  "expected a state of the controller, got " + Quoted(defaultState) + "; the first state is used");
            c->defaultState = 0;
        }
    } else {
        error("states", "expected at least one state, got none");
    }

    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const Transition& t = transitions[i];
        const std::string where = "transitions[" + std::to_string(i) + "]";
        // A fault clears ok without leaving the loop, so one run reports all the bad names and
        // conditions of a transition.
        bool ok = true;
        RunTransition rt{};
        // Here -1 stands for any state as well as for a name not found; the next test tells them
        // apart by the text.
        rt.from = t.from == kAnyState ? -1 : FindState(t.from);
        if (t.from != kAnyState && rt.from < 0) {
            error(where + "/from", "expected a state of the controller or \"Any State\", got " + Quoted(t.from));
            ok = false;
        }
        rt.to = FindState(t.to);
        if (rt.to < 0) {
            error(where + "/to", "expected a state of the controller, got " + Quoted(t.to));
            ok = false;
        }
        rt.firstCondition = static_cast<std::uint32_t>(c->conditions.size());
        for (std::size_t k = 0; k < t.conditions.size(); ++k) {
            const Condition& cond = t.conditions[k];
            const std::string cw = where + "/conditions[" + std::to_string(k) + "]";
            const int p = FindParameter(cond.parameter);
            if (p < 0) {
                error(cw + "/parameter", "expected a parameter of the controller, got " + Quoted(cond.parameter));
                ok = false;
                continue;
            }
            if (!ModeFits(parameters[p].type, cond.mode)) {
                error(cw + "/mode", std::string("expected a test that fits ") + TypeText(parameters[p].type) +
                                        ", got " + Quoted(EnumName(cond.mode)));
                ok = false;
                continue;
            }
            c->conditions.push_back({p, cond.mode, cond.threshold});
        }
        rt.conditionCount = static_cast<std::uint32_t>(c->conditions.size()) - rt.firstCondition;
        // Checked only while ok holds, so a transition already faulted is not reported for this as
        // well.
        if (ok && !t.hasExitTime && t.conditions.empty()) {
            error(where, "expected conditions or an exit time, got neither (it would fire every frame)");
            ok = false;
        }
        // Written as a negated comparison so that NaN is rejected too; `exitTime < 0` would let it
        // through.
        if (ok && t.hasExitTime && !(t.exitTime >= 0)) {
            error(where + "/exitTime", "expected 0 or more, got " + detail::FloatJson(t.exitTime).dump());
            ok = false;
        }
        if (!ok) {
            error(where, "the transition is left out");
            // Takes back the conditions this transition had already added. If the list held 4 and
            // two were pushed, it returns to 4, and the next transition's range starts there.
            c->conditions.resize(rt.firstCondition);
            continue;
        }
        rt.hasExitTime = t.hasExitTime;
        rt.exitTime = t.exitTime;
        // A negative or NaN duration becomes 0, which means no crossfade.
        rt.duration = t.duration > 0 ? t.duration : 0;
        rt.canTransitionToSelf = t.canTransitionToSelf;
        // Both kinds of list keep the order of `transitions`.
        if (rt.from < 0)
            c->anyTransitions.push_back(rt);
        else
            c->stateTransitions[rt.from].push_back(rt);
    }
    // Stored only when complete: until now compiled_ was null, which made FindParameter search by
    // name instead of reading half-built hashes.
    compiled_ = std::move(c);
    return *compiled_;
}

} // namespace th
