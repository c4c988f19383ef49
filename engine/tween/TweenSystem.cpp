/*
 * Keeps tweens in reusable slots and advances them in creation order. Create fills a slot and
 * appends its index and id to order_; Step walks that list, and Advance handles delay, start and
 * loops before Apply writes the value or Finish ends the tween. Release clears the id, which turns
 * both handles and order entries stale at once; the entries are swept out later by CompactOrder.
 * Getters, setters and completion callbacks may create or kill tweens, so ids are compared again
 * after user code, and stepping_ and inUserCall_ postpone list compaction and slot reuse.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace th {

namespace {
// Ids are unique across every facility, so a handle never matches a tween of
// another scene, nor a later tween in a reused slot.
std::uint64_t g_nextId = 0;

// Each system adds itself on construction and leaves on destruction, which lets a handle be
// resolved without knowing its scene.
std::vector<TweenSystem*>& LiveSystems() {
    static std::vector<TweenSystem*> systems;
    return systems;
}

// Reserves twice the need, at least 16, so adding slots one by one does not reallocate each time:
// a count of 1 reserves 16, 17 reserves 34.
template <class V> void GrowFor(std::vector<V>& v, std::size_t count) {
    if (v.capacity() < count) v.reserve(std::max<std::size_t>(2 * count, 16));
}

glm::quat AsQuat(const glm::vec4& v) {
    // The glm constructor takes w first, while the vector keeps it last.
    return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 AsVec4(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

// The cast is unchecked: call it only for kinds other than Value, whose target is the scene object
// of a transform.
Transform& TransformOf(Object* object) {
    return static_cast<SceneObject*>(object)->transform();
}

// Applies a rotation n times by multiplying its angle: a quarter turn with n = 3 gives 270
// degrees. A near-zero angle has no usable axis, so it yields the identity.
glm::quat Power(const glm::quat& q, int n) {
    const float angle = glm::angle(q);
    if (angle < 1e-7f) return {1, 0, 0, 0};
    return glm::angleAxis(angle * static_cast<float>(n), glm::axis(q));
}
} // namespace

TweenSystem::TweenSystem() {
    LiveSystems().push_back(this);
}

TweenSystem::~TweenSystem() {
    std::erase(LiveSystems(), this);
}

TweenSystem& TweenSystem::Of(Scene& scene) {
    if (auto* s = scene.GetSystem<TweenSystem>()) return *s;
    return *scene.AddSystem(std::make_unique<TweenSystem>());
}

// A null target, another type of object, or one that belongs to no scene falls back to the current
// scene. The result is null only when there is none either.
TweenSystem* TweenSystem::ForTarget(const Object* target) {
    Scene* scene = nullptr;
    if (auto* o = dynamic_cast<const SceneObject*>(target))
        scene = o->scene();
    else if (auto* c = dynamic_cast<const Component*>(target))
        scene = c->object().scene();
    if (!scene) scene = Scene::Current();
    return scene ? &Of(*scene) : nullptr;
}

TweenSystem::Slot* TweenSystem::Resolve(std::uint32_t slot, std::uint64_t id, TweenSystem** owner) {
    // Free slots carry id 0, so without this test a default handle would match one.
    if (id == 0) return nullptr;
    for (TweenSystem* sys : LiveSystems()) {
        if (slot < sys->slots_.size() && sys->slots_[slot].id == id) {
            if (owner) *owner = sys;
            return &sys->slots_[slot];
        }
    }
    return nullptr;
}

// Creates free slots ahead of time and sizes the lists for them, so later creations up to count
// need not grow these containers.
void TweenSystem::Reserve(std::size_t count) {
    while (slots_.size() < count) {
        free_.push_back(static_cast<std::uint32_t>(slots_.size()));
        slots_.emplace_back();
        calls_.emplace_back();
        GrowFor(free_, slots_.size());
    }
    GrowFor(pendingFree_, slots_.size());
    GrowFor(order_, count);
}

Tween TweenSystem::New(Kind kind, Object* target, const glm::vec4& endValue, float duration) {
    TweenSystem* sys = ForTarget(target);
    if (!sys) {
        Log::Warning("Tween not started: there is no scene");
        return {};
    }
    return sys->Create(kind, target, endValue, duration);
}

Tween TweenSystem::Create(Kind kind, Object* target, const glm::vec4& endValue, float duration) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        calls_.emplace_back();
        // Releasing a slot must never grow these lists.
        GrowFor(free_, slots_.size());
        GrowFor(pendingFree_, slots_.size());
    }
    // Tweens created and killed without a step in between would pile up stale entries, so they are
    // swept here too. With 10 active tweens this happens above 36 entries. A running walk holds an
    // index into the list, hence the stepping_ test.
    if (orderDirty_ && stepping_ == 0 && order_.size() > 2 * active_ + 16) CompactOrder();

    Slot& s = slots_[index];
    s = Slot{};
    s.id = ++g_nextId;
    s.kind = kind;
    s.target = Ref<Object>(target);
    s.hasTarget = target != nullptr;
    s.to = endValue;
    s.duration = duration > 0 ? duration : 0; // NaN too
    // Ids only grow, so appending keeps the list sorted by id; the early exits in Step and KillAll
    // depend on that.
    order_.push_back({index, s.id});
    ++active_;
    return Tween(index, s.id);
}

void TweenSystem::AfterRoutines() {
    Step(Time::deltaTime(), Time::unscaledDeltaTime());
}

void TweenSystem::Step(float gameDelta, float realDelta) {
    ++stepping_;
    // Tweens created by callbacks during this step start with the next one.
    const std::uint64_t newest = g_nextId;
    for (std::size_t k = 0; k < order_.size(); ++k) {
        // Copied, because a callback may append to order_ and move its entries.
        const Order o = order_[k];
        if (o.id > newest) break;
        Slot& s = slots_[o.slot];
        // The tween was released, and its slot may already hold a newer one that has its own entry
        // further on.
        if (s.id != o.id) {
            orderDirty_ = true;
            continue;
        }
        Object* object = nullptr;
        // The target is gone: release the tween without touching the value or calling back.
        if (s.hasTarget && !(object = s.target.Get())) {
            Release(o.slot);
            continue;
        }
        Advance(o.slot, s.realTime ? realDelta : gameDelta, object);
    }
    if (--stepping_ == 0 && orderDirty_) CompactOrder();
}

void TweenSystem::CompactOrder() {
    std::erase_if(order_, [this](const Order& o) { return slots_[o.slot].id != o.id; });
    orderDirty_ = false;
}

float TweenSystem::ProgressOfLoop(const Slot& s, float t) {
    // A Yoyo loop played backwards retraces the forward one in reverse time.
    const bool backward = s.loopType == LoopType::Yoyo && (s.loopIndex & 1) != 0;
    // With OutQuad, a quarter of the way into a backward loop gives the curve at 0.75, which is
    // 0.9375.
    return EvaluateEase(s.ease, backward ? 1 - t : t);
}

void TweenSystem::Advance(std::uint32_t index, float dt, Object* object) {
    Slot* s = &slots_[index];
    if (s->delay > 0) {
        // With a delay of 0.1 and a frame of 0.25, the delay drops to -0.15 and the tween plays
        // 0.15 in this same frame.
        s->delay -= dt;
        if (s->delay > 0) return;
        dt = -s->delay; // the part of the frame past the delay plays
        s->delay = 0;
    }
    if (!s->started) {
        if (!Start(index, object)) return;
        s = &slots_[index];
    }
    // Leaves before the loop below, which would never end with a zero duration and endless loops.
    if (s->duration <= 0) {
        Finish(index, object);
        return;
    }
    s->elapsed += dt;
    // One long frame can cross several loops. With duration 0.4 and elapsed 0.9, an endless tween
    // passes two loops and keeps 0.1, while one with two loops finishes on the second pass.
    while (s->elapsed >= s->duration) {
        if (s->loops >= 0 && s->loopIndex + 1 >= s->loops) {
            Finish(index, object);
            return;
        }
        s->elapsed -= s->duration;
        if (s->loops < 0)
            s->loopIndex = (s->loopIndex + 1) & 1; // endless: only the direction matters
        else
            ++s->loopIndex;
        if (s->loopType == LoopType::Incremental) Increment(*s, 1);
    }
    Apply(index, ProgressOfLoop(*s, s->elapsed / s->duration), object);
}

// Reads the start value; returns false when the getter killed its own tween, after which the slot
// must not be used.
bool TweenSystem::Start(std::uint32_t index, Object* object) {
    Slot& s = slots_[index];
    // Set before the getter runs, so a Kill with complete from inside it does not enter Start
    // again.
    s.started = true;
    if (s.kind == Kind::Value) {
        const std::uint64_t id = s.id;
        const Calls& c = calls_[index];
        BeginUserCall();
        const glm::vec4 v = c.getter ? c.getter() : glm::vec4(0.0f);
        EndUserCall();
        Slot& again = slots_[index];
        if (again.id != id) return false;
        again.from = v;
        return true;
    }
    const Transform& t = TransformOf(object);
    switch (s.kind) {
    case Kind::Position:
    case Kind::Jump:
        s.from = glm::vec4(t.position(), 0);
        break;
    case Kind::LocalPosition:
    case Kind::LocalJump:
        s.from = glm::vec4(t.localPosition(), 0);
        break;
    case Kind::Rotation:
        s.from = AsVec4(t.rotation());
        // From here on `to` holds a quaternion instead of Euler degrees, so this conversion must
        // run just once per tween.
        s.to = AsVec4(Math::Euler(glm::vec3(s.to)));
        break;
    case Kind::LocalRotation:
        s.from = AsVec4(t.localRotation());
        s.to = AsVec4(Math::Euler(glm::vec3(s.to)));
        break;
    case Kind::EulerRotation:
        s.from = glm::vec4(t.eulerAngles(), 0);
        break;
    case Kind::LocalEulerRotation:
        s.from = glm::vec4(t.localEulerAngles(), 0);
        break;
    case Kind::Scale:
    case Kind::PunchScale:
        s.from = glm::vec4(t.localScale(), 0);
        break;
    case Kind::Value:
        break;
    }
    return true;
}

// Shifts both ends by the change of one loop, times loops. A move from 0 to 2 becomes 2 to 4 after
// one loop, or 4 to 6 when shifted by two.
void TweenSystem::Increment(Slot& s, int loops) {
    if (loops <= 0) return;
    const float n = static_cast<float>(loops);
    switch (s.kind) {
    case Kind::Rotation:
    case Kind::LocalRotation: {
        const glm::quat from = AsQuat(s.from), to = AsQuat(s.to);
        // The turn that leads from start to end; it is applied on the left of both, and
        // normalizing keeps rounding errors from building up over many loops.
        const glm::quat step = Power(to * glm::inverse(from), loops);
        s.from = AsVec4(glm::normalize(step * from));
        s.to = AsVec4(glm::normalize(step * to));
        break;
    }
    case Kind::PunchScale:
        break; // always shakes around the same scale
    default: {
        const glm::vec4 change = (s.to - s.from) * n;
        s.from += change;
        s.to += change;
        break;
    }
    }
}

// Writes the value at eased progress p, which the back curves take outside 0..1. Returns false
// when the setter ended the tween.
bool TweenSystem::Apply(std::uint32_t index, float p, Object* object) {
    Slot& s = slots_[index];
    if (s.kind == Kind::Value) {
        const Calls& c = calls_[index];
        if (!c.setter) return true;
        const std::uint64_t id = s.id;
        const glm::vec4 v = glm::mix(s.from, s.to, p);
        BeginUserCall();
        c.setter(v);
        EndUserCall();
        return slots_[index].id == id;
    }
    Transform& t = TransformOf(object);
    // mix() is a*(1-p) + b*p: exactly the start at 0 and the end at 1.
    const glm::vec3 line = glm::vec3(glm::mix(s.from, s.to, p));
    // Hops and swings apply strictly between the ends; at the ends, and where a curve overshoots,
    // the offset is zero, so sine rounding cannot spoil the landing.
    const bool inside = p > 0 && p < 1;
    switch (s.kind) {
    case Kind::Position:
        t.SetPosition(line);
        break;
    case Kind::LocalPosition:
        t.SetLocalPosition(line);
        break;
    case Kind::Scale:
        t.SetLocalScale(line);
        break;
    case Kind::Rotation:
    case Kind::LocalRotation: {
        // The ends bypass the slerp, so the stored orientations are set exactly.
        const glm::quat r = p == 0   ? AsQuat(s.from)
                            : p == 1 ? AsQuat(s.to)
                                     : Math::SlerpUnclamped(AsQuat(s.from), AsQuat(s.to), p);
        if (s.kind == Kind::Rotation)
            t.SetRotation(r);
        else
            t.SetLocalRotation(r);
        break;
    }
    case Kind::EulerRotation:
        t.SetRotation(Math::Euler(line));
        break;
    case Kind::LocalEulerRotation:
        t.SetLocalRotation(Math::Euler(line));
        break;
    case Kind::Jump:
    case Kind::LocalJump: {
        // The absolute sine gives one arch per hop: with 2 hops the height peaks at p = 0.25 and
        // 0.75 and touches the line at 0.5.
        const float hop = inside ? s.power * std::abs(std::sin(Math::kPi * static_cast<float>(s.count) * p)) : 0.0f;
        const glm::vec3 pos = line + glm::vec3(0, hop, 0);
        if (s.kind == Kind::Jump)
            t.SetPosition(pos);
        else
            t.SetLocalPosition(pos);
        break;
    }
    case Kind::PunchScale: {
        glm::vec3 offset(0.0f);
        if (inside) {
            // With 4 swings, p = 0.125 gives wave 1 and an offset of 0.875 of the punch; p = 0.375
            // gives -1, scaled by elasticity and then by 0.625.
            float wave = std::sin(Math::kPi * static_cast<float>(s.count) * p);
            if (wave < 0) wave *= s.power;
            offset = glm::vec3(s.to) * ((1 - p) * wave);
        }
        t.SetLocalScale(glm::vec3(s.from) + offset);
        break;
    }
    case Kind::Value:
        break;
    }
    return true;
}

void TweenSystem::Finish(std::uint32_t index, Object* object) {
    Slot& s = slots_[index];
    const std::uint64_t id = s.id;
    // The end of the last loop: finite loops play out, endless ones end the
    // loop they are in.
    if (s.loops >= 0 && s.loopIndex < s.loops - 1) {
        // Loops not yet played are skipped in one shift. With 3 loops and the first one playing,
        // two changes are added, so the value lands where the third would end.
        const int remaining = s.loops - 1 - s.loopIndex;
        if (s.loopType == LoopType::Incremental) Increment(s, remaining);
        s.loopIndex = s.loops - 1;
    }
    // A Yoyo tween with an even number of loops ends on a backward one, so it finishes at its
    // start value.
    const bool backward = s.loopType == LoopType::Yoyo && (s.loopIndex & 1) != 0;
    if (!Apply(index, backward ? 0.0f : 1.0f, object)) return;
    if (slots_[index].id != id) return;
    // Moved out before Release clears the stored functions. By the time it runs the tween is
    // already inactive, and the callback may start another in the same slot.
    std::function<void()> callback = std::move(calls_[index].onComplete);
    Release(index);
    if (callback) callback();
}

void TweenSystem::Kill(std::uint32_t index, bool complete) {
    Slot& s = slots_[index];
    if (s.id == 0) return;
    Object* object = s.hasTarget ? s.target.Get() : nullptr;
    if (!complete || (s.hasTarget && !object)) {
        Release(index);
        return;
    }
    // A tween killed during its delay has no start value yet, and a rotation still holds Euler
    // degrees, so it must start before it can finish.
    if (!s.started && !Start(index, object)) return;
    Finish(index, object);
}

void TweenSystem::Release(std::uint32_t index) {
    Slot& s = slots_[index];
    if (s.id == 0) return;
    s.id = 0;
    s.target.Reset();
    s.hasTarget = false;
    --active_;
    orderDirty_ = true;
    // A getter or setter may be killing its own tween; clearing calls_ now would destroy the
    // function while it runs. The slot waits until the outermost user call returns.
    if (inUserCall_ > 0) {
        pendingFree_.push_back(index);
        return;
    }
    calls_[index] = Calls{};
    free_.push_back(index);
}

void TweenSystem::EndUserCall() {
    // User calls can nest, for example when a setter completes another tween, so just the
    // outermost one frees the waiting slots.
    if (--inUserCall_ > 0) return;
    for (std::uint32_t index : pendingFree_) {
        calls_[index] = Calls{};
        free_.push_back(index);
    }
    pendingFree_.clear();
}

int TweenSystem::KillAll(const Object* target, bool complete) {
    if (!target) return 0;
    const Ref<Object> ref(const_cast<Object*>(target));
    // Tweens that completion callbacks start on the same target have higher ids and survive.
    const std::uint64_t newest = g_nextId;
    int killed = 0;
    auto& systems = LiveSystems();
    // Indexed with the size read each time, because a callback that starts a tween in a scene
    // without a system adds one to this list.
    for (std::size_t i = 0; i < systems.size(); ++i) {
        TweenSystem* sys = systems[i];
        ++sys->stepping_; // keeps the order list still while callbacks run
        for (std::size_t k = 0; k < sys->order_.size(); ++k) {
            const Order o = sys->order_[k];
            if (o.id > newest) break;
            const Slot& s = sys->slots_[o.slot];
            if (s.id != o.id || !s.hasTarget || !(s.target == ref)) continue;
            sys->Kill(o.slot, complete);
            ++killed;
        }
        if (--sys->stepping_ == 0 && sys->orderDirty_) sys->CompactOrder();
    }
    return killed;
}

// Searches the slots rather than order_, so stale entries play no part; a tween still waiting out
// its delay counts.
bool TweenSystem::IsTweening(const Object* target) {
    if (!target) return false;
    const Ref<Object> ref(const_cast<Object*>(target));
    for (const TweenSystem* sys : LiveSystems()) {
        for (const auto& s : sys->slots_) {
            if (s.id != 0 && s.hasTarget && s.target == ref) return true;
        }
    }
    return false;
}

} // namespace th
