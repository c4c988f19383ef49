#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"

namespace th {

// Owns and steps the tweens of one scene. Added to the scene on the first
// tween (Tween's creation functions find or create it), stepped after the
// frame updates and routines. Tweens live in a pool of slots that is reused,
// so stepping allocates nothing; only creation may grow the pool.
class TweenSystem final : public SceneSystem {
public:
    TweenSystem();
    ~TweenSystem() override;

    // The scene's facility, added when it has none yet.
    static TweenSystem& Of(Scene& scene);

    void AfterRoutines() override;
    // Advances every tween by one frame: game-time tweens by `gameDelta`,
    // real-time ones by `realDelta`.
    void Step(float gameDelta, float realDelta);

    // Tweens waiting or playing (a tween whose target died counts until the
    // next step releases it).
    std::size_t ActiveCount() const { return active_; }
    // Room for `count` tweens without growing.
    void Reserve(std::size_t count);

private:
    friend class Tween;

    enum class Kind : std::uint8_t {
        Value,
        Position,
        LocalPosition,
        Rotation, // quaternion, shortest way
        LocalRotation,
        EulerRotation, // Euler values, unwrapped
        LocalEulerRotation,
        Scale,
        Jump,
        LocalJump,
        PunchScale,
    };

    // What stepping reads, kept small; the functions live apart (Calls).
    struct Slot {
        std::uint64_t id = 0; // 0: free
        Ref<Object> target;
        float duration = 0;
        float delay = 0;
        float elapsed = 0; // within the current loop
        float power = 0;   // jump height, punch elasticity
        int loops = 1;     // negative: endless
        int loopIndex = 0; // the loop playing now (endless: only its parity)
        int count = 0;     // jump hops, punch swings
        Kind kind = Kind::Value;
        Ease ease = kDefaultEase;
        LoopType loopType = LoopType::Restart;
        bool hasTarget = false;
        bool realTime = false;
        bool started = false;
        // Start and end: values, positions, scales, Euler angles, or for the
        // shortest-way rotations the two quaternions (x, y, z, w). `to` holds
        // the requested end until the start is read.
        glm::vec4 from{0.0f};
        glm::vec4 to{0.0f};
    };
    struct Calls {
        Tween::VecGetter getter;
        Tween::VecSetter setter;
        std::function<void()> onComplete;
    };
    // Creation order, for stepping; stale entries (slot reused or freed) are
    // recognised by their id and dropped after each step.
    struct Order {
        std::uint32_t slot;
        std::uint64_t id;
    };

    static int KillAll(const Object* target, bool complete);
    static bool IsTweening(const Object* target);
    static TweenSystem* ForTarget(const Object* target);
    Tween Create(Kind kind, Object* target, const glm::vec4& endValue, float duration);
    void CompactOrder();
    // The live slot of a handle in any scene's facility, or nullptr.
    static Slot* Resolve(std::uint32_t slot, std::uint64_t id, TweenSystem** owner = nullptr);

    // A new tween in the facility of `target`'s scene; an empty handle (and a
    // warning) when there is no scene.
    static Tween New(Kind kind, Object* target, const glm::vec4& endValue, float duration);

    // `object` is the live target (nullptr for a tween without one).
    void Advance(std::uint32_t index, float dt, Object* object);
    // Reads the start values; false when a getter killed the tween.
    bool Start(std::uint32_t index, Object* object);
    // Jumps to the end, releases the slot and calls back.
    void Finish(std::uint32_t index, Object* object);
    void Kill(std::uint32_t index, bool complete);
    void Release(std::uint32_t index);
    // Writes the value at eased progress `p` of the forward motion; false
    // when a setter killed the tween.
    bool Apply(std::uint32_t index, float p, Object* object);
    // Moves start and end on by `loops` whole changes (Incremental loops).
    static void Increment(Slot& s, int loops);
    static float ProgressOfLoop(const Slot& s, float t);

    void BeginUserCall() { ++inUserCall_; }
    void EndUserCall();

    // Slots may move when a getter or setter creates tweens: every use of a
    // slot after calling one looks it up again. The functions sit in a deque,
    // which never moves one that is running.
    std::vector<Slot> slots_;
    std::deque<Calls> calls_; // by slot
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> pendingFree_; // released inside a getter or setter
    std::vector<Order> order_;
    std::size_t active_ = 0;
    int stepping_ = 0;
    // Inside a getter or setter: a slot released then keeps its functions
    // (one of them may be running) until the call returns.
    int inUserCall_ = 0;
    bool orderDirty_ = false;
};

} // namespace th
