#pragma once
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/tween/Ease.h"

namespace th {

class Object;
class Transform;
class TweenSystem;

// What a tween does when one loop ends and another follows.
enum class LoopType : std::uint8_t {
    Restart,     // jump back to the start value and play again
    Yoyo,        // play backwards, then forwards, ...
    Incremental, // carry on from the end: each loop adds the change once more
};

// How a rotation tween reaches its Euler target.
enum class RotateMode : std::uint8_t {
    Shortest, // the shortest way between the two orientations (350 -> 10 turns 20 degrees)
    Full,     // the Euler values themselves, unwrapped: 0 -> 360 makes a full turn
};

// A handle to a running interpolation owned by the tweening facility.
//
//     Tween::LocalMove(transform(), {0, 2, 0}, 0.4f)
//         .SetEase(Ease::OutBack)
//         .SetLoops(2, LoopType::Yoyo)
//         .OnComplete([this] { Land(); });
//
// Every tween has a target: the scene object of the transform it moves, or
// the object passed to To(). When the target is destroyed the tween stops
// without touching it again and without calling back. The handle is a weak,
// generation-checked id like Ref: once the tween has finished or was killed
// it is inactive and every call on it does nothing, so keep it as long as you
// like. A default handle is inactive.
//
// Start values are read when the tween starts, that is after its delay, so a
// delayed tween starts from wherever the value is by then. The ease maps the
// time of each loop to progress along the whole motion (the jump arc and the
// punch included). Tweens run on game time by default (stopped at time scale
// 0); SetRealTime() makes one run on real time. They advance after the frame
// updates and routines, in creation order, so when two tweens drive the same
// value the newer one wins. A tween of zero duration lands on its end at its
// first step (and completes, even with endless loops).
//
// Tweens live in the facility of their target's scene (the current scene when
// the target is not a scene object or component, or null). Creating one may
// allocate; stepping them allocates nothing.
class Tween {
public:
    Tween() = default;

    // ---- settings (chainable; no effect on an inactive handle)

    // Default Ease::OutQuad.
    Tween& SetEase(Ease ease);
    // Seconds before the tween starts; only before it has started.
    Tween& SetDelay(float seconds);
    // Total number of loops (1 = play once); -1 (any negative) loops forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Real (unscaled) time instead of game time.
    Tween& SetRealTime(bool realTime = true);
    // Called once when the tween completes: at its end, or killed with
    // complete. Never when it is killed without complete or its target dies.
    // Replaces a callback set before.
    Tween& OnComplete(std::function<void()> callback);

    // ---- control

    // Stops the tween. With `complete` it first jumps to its end value (for
    // finite loops the end of the last loop; for endless ones the end of the
    // current loop) and calls its completion callback.
    void Kill(bool complete = false);
    // Waiting out its delay or playing, and its target alive.
    bool IsActive() const;

    bool operator==(const Tween& o) const { return id_ == o.id_; }

    // ---- creation

    // Any value reached through a getter and a setter: float, glm::vec2,
    // glm::vec3, glm::vec4 or Color (the type the getter returns). This is the
    // seam for everything the shortcuts below do not cover (widget colour and
    // alpha, camera fields, ...). `target` guards the getter and setter: pass
    // the object they touch, so the tween dies with it; with nullptr the tween
    // has no target and runs to its end.
    template <class Getter, class Setter>
    static Tween To(Object* target, Getter getter, Setter setter,
                    const std::decay_t<std::invoke_result_t<Getter&>>& endValue, float duration);

    // World and local position.
    static Tween Move(Transform& transform, const glm::vec3& endValue, float duration);
    static Tween LocalMove(Transform& transform, const glm::vec3& endValue, float duration);
    // World and local rotation to Euler angles in degrees.
    static Tween Rotate(Transform& transform, const glm::vec3& endEulerDegrees, float duration,
                        RotateMode mode = RotateMode::Shortest);
    static Tween LocalRotate(Transform& transform, const glm::vec3& endEulerDegrees, float duration,
                             RotateMode mode = RotateMode::Shortest);
    // Local scale; the float form scales all three axes alike.
    static Tween Scale(Transform& transform, const glm::vec3& endValue, float duration);
    static Tween Scale(Transform& transform, float endValue, float duration);
    // A straight line from the start to `endValue` plus `jumpCount` hops of
    // `jumpPower` along +Y (world for Jump, the parent's for LocalJump).
    // Ends exactly at `endValue`.
    static Tween Jump(Transform& transform, const glm::vec3& endValue, float jumpPower, int jumpCount, float duration);
    static Tween LocalJump(Transform& transform, const glm::vec3& endValue, float jumpPower, int jumpCount,
                           float duration);
    // Shakes the local scale out towards start + `punch` and back, swinging
    // `vibrato` times per second (at least twice) with a decaying amplitude,
    // and returns exactly to the start scale. `elasticity` 0..1 is how far
    // each swing back goes past the start (0: never below it).
    static Tween PunchScale(Transform& transform, const glm::vec3& punch, float duration, int vibrato = 10,
                            float elasticity = 1.0f);

    // ---- by target

    // Kills every tween of `target` (for transform tweens, the transform's
    // scene object); with `complete` each jumps to its end and calls back.
    // Returns how many were killed.
    static int KillAll(const Object* target, bool complete = false);
    static int KillAll(const Transform& transform, bool complete = false);
    static bool IsTweening(const Object* target);
    static bool IsTweening(const Transform& transform);

private:
    friend class TweenSystem;
    Tween(std::uint32_t slot, std::uint64_t id) : slot_(slot), id_(id) {}

    using VecGetter = std::function<glm::vec4()>;
    using VecSetter = std::function<void(const glm::vec4&)>;
    static Tween CreateValue(Object* target, VecGetter getter, VecSetter setter, const glm::vec4& endValue,
                             float duration);

    template <class V> static glm::vec4 Pack(const V& v);
    template <class V> static V Unpack(const glm::vec4& v);

    std::uint32_t slot_ = 0;
    std::uint64_t id_ = 0; // 0: no tween
};

// ------------------------------------------------------------------ inline

template <class V> glm::vec4 Tween::Pack(const V& v) {
    if constexpr (std::is_same_v<V, float>)
        return {v, 0, 0, 0};
    else if constexpr (std::is_same_v<V, glm::vec2>)
        return {v, 0, 0};
    else if constexpr (std::is_same_v<V, glm::vec3>)
        return {v, 0};
    else if constexpr (std::is_same_v<V, glm::vec4>)
        return v;
    else
        return v.ToVec4();
}

template <class V> V Tween::Unpack(const glm::vec4& v) {
    if constexpr (std::is_same_v<V, float>)
        return v.x;
    else if constexpr (std::is_same_v<V, glm::vec2>)
        return glm::vec2(v);
    else if constexpr (std::is_same_v<V, glm::vec3>)
        return glm::vec3(v);
    else if constexpr (std::is_same_v<V, glm::vec4>)
        return v;
    else
        return Color(v.x, v.y, v.z, v.w);
}

template <class Getter, class Setter>
Tween Tween::To(Object* target, Getter getter, Setter setter,
                const std::decay_t<std::invoke_result_t<Getter&>>& endValue, float duration) {
    using V = std::decay_t<std::invoke_result_t<Getter&>>;
    static_assert(std::is_same_v<V, float> || std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> ||
                      std::is_same_v<V, glm::vec4> || std::is_same_v<V, Color>,
                  "Tween::To tweens float, glm::vec2, glm::vec3, glm::vec4 or Color");
    static_assert(std::is_invocable_v<Setter&, const V&>, "the setter takes the getter's value type");
    return CreateValue(
        target, [g = std::move(getter)]() mutable { return Pack<V>(g()); },
        [s = std::move(setter)](const glm::vec4& v) mutable { s(Unpack<V>(v)); }, Pack<V>(endValue), duration);
}

} // namespace th
