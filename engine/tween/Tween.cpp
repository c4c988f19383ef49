/*
 * Turns calls on a handle into changes to a slot owned by a TweenSystem. Creation goes through
 * TweenSystem::New, which picks the owning system from the target and returns a slot index with an
 * id; parameters special to one kind are then written through Resolve. Later calls resolve that
 * pair again, so a handle whose tween has ended finds no slot and changes nothing. Only killing
 * with complete moves a value from here; all other motion waits for the system to step.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenSystem.h"

namespace th {

// Also works while the tween plays: the next step evaluates the new curve at the time already
// reached, so the value may jump.
Tween& Tween::SetEase(Ease ease) {
    if (auto* s = TweenSystem::Resolve(slot_, id_)) s->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    auto* s = TweenSystem::Resolve(slot_, id_);
    // Negative and NaN delays both fail the comparison and become 0.
    if (s && !s->started) s->delay = seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* s = TweenSystem::Resolve(slot_, id_)) {
        // Any negative count becomes -1, the endless marker, and 0 is raised to 1: -5 gives -1, 0
        // gives 1, 3 stays 3.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetRealTime(bool realTime) {
    if (auto* s = TweenSystem::Resolve(slot_, id_)) s->realTime = realTime;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    TweenSystem* owner = nullptr;
    // The functions live in calls_ under the same index as the slot, so the owning system is
    // needed here, not just the slot.
    if (TweenSystem::Resolve(slot_, id_, &owner)) owner->calls_[slot_].onComplete = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    TweenSystem* owner = nullptr;
    if (TweenSystem::Resolve(slot_, id_, &owner)) owner->Kill(slot_, complete);
}

bool Tween::IsActive() const {
    const auto* s = TweenSystem::Resolve(slot_, id_);
    // A slot keeps its id after its target is destroyed, until a step releases it, so the id alone
    // would still report such a tween as active.
    return s && (!s->hasTarget || s->target);
}

Tween Tween::CreateValue(Object* target, VecGetter getter, VecSetter setter, const glm::vec4& endValue,
                         float duration) {
    Tween t = TweenSystem::New(TweenSystem::Kind::Value, target, endValue, duration);
    TweenSystem* owner = nullptr;
    // Without a scene New returns an empty handle, so the functions are dropped and the caller
    // gets an inactive tween.
    if (TweenSystem::Resolve(t.slot_, t.id_, &owner)) {
        auto& calls = owner->calls_[t.slot_];
        calls.getter = std::move(getter);
        calls.setter = std::move(setter);
    }
    return t;
}

// The target is the transform's scene object, which is also what the Transform overloads of
// KillAll and IsTweening search for.
Tween Tween::Move(Transform& transform, const glm::vec3& endValue, float duration) {
    return TweenSystem::New(TweenSystem::Kind::Position, &transform.object(), glm::vec4(endValue, 0), duration);
}

Tween Tween::LocalMove(Transform& transform, const glm::vec3& endValue, float duration) {
    return TweenSystem::New(TweenSystem::Kind::LocalPosition, &transform.object(), glm::vec4(endValue, 0), duration);
}

Tween Tween::Rotate(Transform& transform, const glm::vec3& endEulerDegrees, float duration, RotateMode mode) {
    // Both modes store Euler degrees; Shortest has them converted to a quaternion when the tween
    // starts.
    return TweenSystem::New(mode == RotateMode::Shortest ? TweenSystem::Kind::Rotation
                                                         : TweenSystem::Kind::EulerRotation,
                            &transform.object(), glm::vec4(endEulerDegrees, 0), duration);
}

Tween Tween::LocalRotate(Transform& transform, const glm::vec3& endEulerDegrees, float duration, RotateMode mode) {
    return TweenSystem::New(mode == RotateMode::Shortest ? TweenSystem::Kind::LocalRotation
                                                         : TweenSystem::Kind::LocalEulerRotation,
                            &transform.object(), glm::vec4(endEulerDegrees, 0), duration);
}

Tween Tween::Scale(Transform& transform, const glm::vec3& endValue, float duration) {
    return TweenSystem::New(TweenSystem::Kind::Scale, &transform.object(), glm::vec4(endValue, 0), duration);
}

Tween Tween::Scale(Transform& transform, float endValue, float duration) {
    return Scale(transform, glm::vec3(endValue), duration);
}

Tween Tween::Jump(Transform& transform, const glm::vec3& endValue, float jumpPower, int jumpCount, float duration) {
    Tween t = TweenSystem::New(TweenSystem::Kind::Jump, &transform.object(), glm::vec4(endValue, 0), duration);
    if (auto* s = TweenSystem::Resolve(t.slot_, t.id_)) {
        s->power = jumpPower;
        // With no hops, or a negative count, the motion is just the straight line.
        s->count = std::max(0, jumpCount);
    }
    return t;
}

Tween Tween::LocalJump(Transform& transform, const glm::vec3& endValue, float jumpPower, int jumpCount,
                       float duration) {
    Tween t = TweenSystem::New(TweenSystem::Kind::LocalJump, &transform.object(), glm::vec4(endValue, 0), duration);
    if (auto* s = TweenSystem::Resolve(t.slot_, t.id_)) {
        s->power = jumpPower;
        s->count = std::max(0, jumpCount);
    }
    return t;
}

Tween Tween::PunchScale(Transform& transform, const glm::vec3& punch, float duration, int vibrato, float elasticity) {
    Tween t = TweenSystem::New(TweenSystem::Kind::PunchScale, &transform.object(), glm::vec4(punch, 0), duration);
    if (auto* s = TweenSystem::Resolve(t.slot_, t.id_)) {
        s->power = std::clamp(elasticity, 0.0f, 1.0f);
        // Reads the slot's duration, where negative and NaN input is already 0. With vibrato 10,
        // 0.5 seconds gives 5 swings; 0.1 seconds gives 1, raised to 2.
        const float swings = static_cast<float>(std::max(0, vibrato)) * s->duration;
        s->count = std::max(2, static_cast<int>(std::lround(swings)));
    }
    return t;
}

int Tween::KillAll(const Object* target, bool complete) {
    return TweenSystem::KillAll(target, complete);
}

int Tween::KillAll(const Transform& transform, bool complete) {
    return KillAll(&transform.object(), complete);
}

bool Tween::IsTweening(const Object* target) {
    return TweenSystem::IsTweening(target);
}

bool Tween::IsTweening(const Transform& transform) {
    return IsTweening(&transform.object());
}

} // namespace th
