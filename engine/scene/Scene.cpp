#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace th {

namespace {

// By index: a hook may add a system (the tween facility is created on the
// first tween, which can be started from another system's hook), and a
// range-for would walk a reallocated vector.
template <class Fn> void EachSystem(std::vector<std::unique_ptr<SceneSystem>>& systems, Fn fn) {
    for (std::size_t i = 0; i < systems.size(); ++i)
        fn(*systems[i]);
}

// Live scenes, oldest first; the newest is current. Scenes may end in any
// order (a restart builds the new scene before the old one goes).
std::vector<Scene*>& LiveScenes() {
    static std::vector<Scene*> scenes;
    return scenes;
}

// Shared by every scene, so no two scenes ever show the same version.
std::uint64_t g_structureCounter = 0;

// The snapshots of the activation walk, one pair per nesting level, kept
// between walks: an object shown and hidden every few frames (a HUD button)
// allocates nothing once the levels have grown. Main thread only, as the
// scene is.
struct ActivationSnapshot {
    std::vector<Ref<Component>> comps;
    std::vector<Ref<SceneObject>> kids;
};
std::vector<std::unique_ptr<ActivationSnapshot>> g_activationSnapshots;
std::size_t g_activationDepth = 0;

// One level for the walk in progress; handed back when the walk ends.
class ActivationLevel {
public:
    ActivationLevel() : depth_(g_activationDepth++) {
        if (g_activationSnapshots.size() <= depth_)
            g_activationSnapshots.push_back(std::make_unique<ActivationSnapshot>());
        snapshot_ = g_activationSnapshots[depth_].get();
    }
    ~ActivationLevel() {
        snapshot_->comps.clear();
        snapshot_->kids.clear();
        --g_activationDepth;
    }
    ActivationLevel(const ActivationLevel&) = delete;
    ActivationLevel& operator=(const ActivationLevel&) = delete;
    ActivationSnapshot& operator*() const { return *snapshot_; }

private:
    std::size_t depth_;
    ActivationSnapshot* snapshot_ = nullptr;
};
} // namespace

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return *object_->scene();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && !destroying_ && object_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!awoken_ || destroying_ || !object_->activeInHierarchy()) return;
    if (enabled) {
        const Ref<Component> alive(this); // OnEnable may destroy it at once
        enableSent_ = true;
        OnEnable();
        if (alive && !destroying_) object_->scene()->WaitForStart(*this);
    } else {
        // A component that waits for its Start again when it is enabled
        // again; until then it is none of the frame's business.
        object_->scene()->pendingStart_.Remove(*this);
        if (!enableSent_) return; // no disable for an enable it never had
        enableSent_ = false;
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine routine) {
    if (destroying_ || !object_->activeInHierarchy()) {
        Log::Warning("Routine not started: " + object_->name() + " is inactive or being destroyed");
        return 0;
    }
    return scene().routines_.Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    scene().routines_.Stop(id);
}
void Component::StopAllRoutines() {
    scene().routines_.StopAll(this);
}

// -------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), transform_(*this) {
    name_ = std::move(name);
}

SceneObject::~SceneObject() = default;

std::string SceneObject::Path() const {
    std::string path = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        path = t->object().name() + "/" + path;
    return path;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    components_.push_back(std::move(component));
    c.inActiveHierarchy_ = activeInHierarchy_;
    scene_->Register(c);
    if (activeInHierarchy_) scene_->Activate(c);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || destroying_ || leaving_) return;
    activeSelf_ = active;
    const Transform* p = transform_.parent();
    RefreshActive(!p || p->object().activeInHierarchy_);
}

void SceneObject::OnParentChanged() {
    const Transform* p = transform_.parent();
    RefreshActive(!p || p->object().activeInHierarchy_);
}

void SceneObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_ && !destroying_; // moved out of a dying tree: still going
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (const auto& c : components_)
        c->inActiveHierarchy_ = now;
    // Destroying this object from one of the calls below is deferred (see
    // DestroyObjectNow), so `this` outlives the walk.
    const bool outer = !activating_;
    activating_ = true;
    // Callbacks may add or destroy components and children: walk snapshots.
    const ActivationLevel level;
    std::vector<Ref<Component>>& comps = (*level).comps;
    for (const auto& c : components_)
        comps.emplace_back(c.get());
    for (const auto& r : comps) {
        if (Component* c = r.Get()) {
            if (now)
                scene_->Activate(*c);
            else
                scene_->Deactivate(*c);
        }
    }
    std::vector<Ref<SceneObject>>& kids = (*level).kids;
    for (Transform* t : transform_.children())
        kids.emplace_back(&t->object());
    for (const auto& r : kids) {
        if (SceneObject* k = r.Get()) k->RefreshActive(activeInHierarchy_);
    }
    if (outer) activating_ = false;
}

// -------------------------------------------------------------------- Scene

Scene::Scene() {
    StructureChanged();
    if (LiveScenes().empty()) Time::Reset();
    LiveScenes().push_back(this);
}

Scene::Scene(Detached) {
    StructureChanged();
}

void Scene::StructureChanged() {
    structureVersion_ = ++g_structureCounter;
}

Scene::~Scene() {
    DestroyAll();
    routines_.StopEverything();
    systems_.clear();
    std::erase(LiveScenes(), this);
}

Scene* Scene::Current() {
    return LiveScenes().empty() ? nullptr : LiveScenes().back();
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    StructureChanged();
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject* raw = obj.get();
    raw->ownerIndex_ = owned_.size();
    owned_.push_back(std::move(obj));
    if (parent) {
        raw->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&raw->transform_);
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        AddRoot(*raw);
    }
    return raw;
}

SceneObject* Scene::Find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (SceneObject* r : roots_.items()) {
        if (!r || r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        Transform* t = r->transform().Find(path.substr(slash + 1));
        return t ? &t->object() : nullptr;
    }
    return nullptr;
}

void Scene::AddRoot(SceneObject& o) {
    if (roots_.Sparse()) roots_.Compact();
    roots_.Add(o);
}
void Scene::RemoveRoot(SceneObject& o) {
    roots_.Remove(o);
}

// Sibling order among roots is asked for rarely; the holes left by destroyed
// roots go first, so the slot is the index.
int Scene::RootIndex(const SceneObject& o) const {
    roots_.Compact();
    return static_cast<int>(o.rootIndex_);
}

void Scene::SetRootIndex(SceneObject& o, int index) {
    if (!decltype(roots_)::Contains(o)) return;
    StructureChanged();
    roots_.Move(o, static_cast<std::size_t>(std::max(index, 0)));
}

void Scene::Register(Component& c) {
    // Outside a frame nobody walks the lists, so this is where a scene built
    // and torn down without frames keeps them short.
    if (busy_ == 0) CompactIfSparse();
    StructureChanged();
    components_.Add(c);
    if (c.frameCalls_ & Component::kFixedUpdate) fixedUpdates_.Add(c);
    if (c.frameCalls_ & Component::kUpdate) updates_.Add(c);
    if (c.frameCalls_ & Component::kLateUpdate) lateUpdates_.Add(c);
    if (c.frameCalls_ & Component::kPreRender) preRenders_.Add(c);
}

void Scene::Unlink(Component& c) {
    StructureChanged();
    components_.Remove(c);
    fixedUpdates_.Remove(c);
    updates_.Remove(c);
    lateUpdates_.Remove(c);
    preRenders_.Remove(c);
    pendingStart_.Remove(c);
    pendingAwake_.Remove(c);
}

// Never inside a pass: a walk by index relies on slots staying put.
void Scene::CompactIfSparse() {
    if (components_.Sparse()) components_.Compact();
    if (fixedUpdates_.Sparse()) fixedUpdates_.Compact();
    if (updates_.Sparse()) updates_.Compact();
    if (lateUpdates_.Sparse()) lateUpdates_.Compact();
    if (preRenders_.Sparse()) preRenders_.Compact();
}

template <void (Component::*Call)(), class List> void Scene::DispatchFrameCall(const List& list) {
    // Components added meanwhile wait for the next pass (and their Start).
    // Destroyed ones left the list, so what is here only has to be running.
    // Once objects have come and gone, the pools hand blocks out in any
    // order; asking for the components a few places ahead keeps their memory
    // arriving while these are called.
    constexpr std::size_t kAhead = 16;
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            // The first two lines: the vtable, the state above and the
            // first fields of the type.
            if (const char* ahead = reinterpret_cast<const char*>(list[i + kAhead])) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
        }
        Component* c = list[i];
        if (c && c->started_ && c->enabled_ && c->inActiveHierarchy_) {
            (c->*Call)();
            if (quitting_) return; // the game quit: nobody else gets this frame
        }
    }
}

void Scene::Activate(Component& c) {
    if (c.destroying_) return;
    // Its creation or enable step may destroy it at once: check it is still there.
    const Ref<Component> alive(&c);
    if (!c.awoken_) {
        if (deferAwake_ > 0) {
            if (!decltype(pendingAwake_)::Contains(c)) pendingAwake_.Add(c);
            return;
        }
        c.awoken_ = true;
        c.Awake();
        if (!alive || c.destroying_ || !c.object_->activeInHierarchy_) return;
    }
    // A creation step may have enabled it already (SetEnabled inside Awake).
    if (c.enabled_ && !c.enableSent_) {
        c.enableSent_ = true;
        c.OnEnable();
        if (!alive || c.destroying_) return;
    }
    WaitForStart(c);
}

void Scene::WaitForStart(Component& c) {
    if (c.enabled_ && !c.started_ && !decltype(pendingStart_)::Contains(c)) pendingStart_.Add(c);
}

void Scene::Deactivate(Component& c) {
    if (c.destroying_ || !c.awoken_) return;
    pendingStart_.Remove(c); // waits again from its next activation
    // No disable for an enable it never had (its creation step hid its object).
    if (c.enabled_ && c.enableSent_) {
        c.enableSent_ = false;
        c.OnDisable();
    }
    routines_.StopAll(&c);
}

void Scene::BeginDeferAwake() {
    ++deferAwake_;
}

void Scene::EndDeferAwake() {
    if (deferAwake_ == 0 || --deferAwake_ > 0) return;
    // Creation steps run in creation order, whatever order the objects were
    // activated in while building. A creation step may build again (a copy
    // made in an Awake), so each level of that keeps its own batch, reused
    // from one build to the next.
    const std::size_t level = awakeDepth_++;
    if (level == awakeBatches_.size()) awakeBatches_.push_back(std::make_unique<std::vector<AwakeEntry>>());
    std::vector<AwakeEntry>& batch = *awakeBatches_[level];
    batch.clear();
    for (Component* c : pendingAwake_.items())
        if (c) batch.push_back({c->sceneIndex_, c});
    pendingAwake_.Clear();
    std::sort(batch.begin(), batch.end(), [](const AwakeEntry& a, const AwakeEntry& b) { return a.order < b.order; });
    for (const AwakeEntry& e : batch) {
        Component* c = e.component.Get();
        if (c && !c->awoken_ && c->object_->activeInHierarchy_) Activate(*c);
    }
    batch.clear();
    --awakeDepth_;
}

namespace {
// Queued for destruction, itself or with its object or an ancestor: it goes at
// the end of this frame and must not start (hook listeners, start routines) first.
bool DestroyQueued(const Component& c) {
    if (c.destroyRequested()) return true;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (t->object().destroyRequested()) return true;
    }
    return false;
}
} // namespace

void Scene::RunStarts() {
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        // What is waiting runs (disabling or deactivating takes it off), but
        // one queued for destruction, with its object or an ancestor, never starts.
        if (!c || !Runs(c) || DestroyQueued(*c)) continue;
        pendingStart_.Remove(*c);
        c->started_ = true;
        c->Start();
    }
    pendingStart_.Compact();
}

void Scene::Frame(float realDelta) {
    if (quitting_) return;
    ++busy_;
    Time::BeginFrame(realDelta);
    EachSystem(systems_, [&](SceneSystem& s) { s.BeginFrame(); });
    RunStarts();

    fixedAccumulator_ += Time::deltaTime();
    const float step = Time::fixedDeltaTime();
    int steps = 0;
    // Rounding may leave the accumulator a hair short of a whole step.
    constexpr float kSlack = 1e-6f;
    while (!quitting_ && fixedAccumulator_ + kSlack >= step && steps < Time::maxFixedStepsPerFrame()) {
        Time::SetInFixedStep(true);
        DispatchFrameCall<&Component::FixedUpdate>(fixedUpdates_);
        EachSystem(systems_, [&](SceneSystem& s) { s.FixedStep(); });
        Time::SetInFixedStep(false);
        fixedAccumulator_ -= step;
        ++steps;
    }
    // Past the cap the remaining time is dropped rather than owed forever; only
    // the part of a step already begun is kept, and a remainder that is a whole
    // step by the loop's measure goes too.
    if (fixedAccumulator_ + kSlack >= step) {
        fixedAccumulator_ = std::fmod(fixedAccumulator_, step);
        if (fixedAccumulator_ + kSlack >= step) fixedAccumulator_ = 0;
    }

    // A quit during the frame ends it: the phases after it do not run.
    if (!quitting_) {
        RunStarts();
        DispatchFrameCall<&Component::Update>(updates_);
    }
    if (!quitting_) routines_.Step();
    if (!quitting_) EachSystem(systems_, [&](SceneSystem& s) { s.AfterRoutines(); });
    if (!quitting_) DispatchFrameCall<&Component::LateUpdate>(lateUpdates_);
    if (!quitting_) EachSystem(systems_, [&](SceneSystem& s) { s.AfterLateUpdate(); });
    if (!quitting_) DispatchFrameCall<&Component::PreRender>(preRenders_);
    if (!quitting_) EachSystem(systems_, [&](SceneSystem& s) { s.Render(); });
    ProcessDestroyQueue();
    CompactIfSparse();
    EachSystem(systems_, [&](SceneSystem& s) { s.EndFrame(); });
    Time::EndFrame();
    LeaveBusy();
}

void Scene::Dispatch(LifecycleDispatch kind) {
    ++busy_;
    EachSystem(systems_, [&](SceneSystem& s) { s.BeginDispatch(kind); });
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!Live(c) || !c->awoken_ || !c->object_->activeInHierarchy_) continue;
        switch (kind) {
        case LifecycleDispatch::Pause:
            c->OnApplicationPause(true);
            break;
        case LifecycleDispatch::Resume:
            c->OnApplicationPause(false);
            break;
        case LifecycleDispatch::Quit:
            c->OnApplicationQuit();
            break;
        }
    }
    EachSystem(systems_, [&](SceneSystem& s) { s.EndDispatch(kind); });
    LeaveBusy();
}

void Scene::Pause(bool paused) {
    paused_ = paused;
    Dispatch(paused ? LifecycleDispatch::Pause : LifecycleDispatch::Resume);
}

void Scene::Quit() {
    if (quitting_) return;
    quitting_ = true;
    Dispatch(LifecycleDispatch::Quit);
    // Asked from inside a frame or a dispatch, the caller is still running:
    // everything goes once the scene is idle again.
    if (busy_ > 0) {
        destroyWhenIdle_ = true;
        return;
    }
    DestroyAll();
    routines_.StopEverything();
}

void Scene::LeaveBusy() {
    if (--busy_ > 0 || !destroyWhenIdle_) return;
    destroyWhenIdle_ = false;
    DestroyAll();
    routines_.StopEverything();
}

void Scene::Destroy(Object* target) {
    if (!target) return;
    // An object of another scene is that scene's to destroy.
    if (auto* o = dynamic_cast<SceneObject*>(target)) {
        if (o->scene_ != this) return o->scene_->Destroy(o);
        if (o->destroyRequested_ || o->destroying_) return;
        o->destroyRequested_ = true;
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (c->object_->scene_ != this) return c->object_->scene_->Destroy(c);
        if (c->destroyRequested_ || c->destroying_) return;
        c->destroyRequested_ = true;
    } else {
        Log::Warning("Destroy: " + target->name() + " is not a scene object or component");
        return;
    }
    destroyQueue_.emplace_back(target);
}

void Scene::DestroyImmediate(Object* target) {
    if (!target) return;
    if (auto* o = dynamic_cast<SceneObject*>(target)) {
        o->scene_->DestroyObjectNow(*o);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        c->object_->scene_->DestroyComponentNow(*c);
    } else {
        Log::Warning("DestroyImmediate: " + target->name() + " is not a scene object or component");
    }
}

void Scene::ProcessDestroyQueue() {
    // Handlers may queue more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<Ref<Object>> batch(destroyQueue_.begin(), destroyQueue_.end());
        destroyQueue_.clear();
        for (const auto& r : batch)
            DestroyImmediate(r.Get());
    }
}

void Scene::DestroyAll() {
    for (;;) {
        roots_.PopTrailingHoles();
        if (roots_.size() == 0) break;
        Ref<SceneObject> last = roots_.items().back();
        DestroyObjectNow(*last);
        // Still there: it is being (de)activated or destroyed further up the
        // stack; whoever is doing that finishes it.
        if (last) break;
    }
    destroyQueue_.clear();
}

void Scene::DestroyComponentNow(Component& c) {
    if (c.destroying_) return;
    const Ref<Component> alive(&c); // its handlers may destroy it, or its object, at once
    if (c.awoken_ && c.enabled_ && c.object_->activeInHierarchy_ && c.enableSent_) {
        c.enableSent_ = false;
        c.OnDisable();
    }
    if (!alive || c.destroying_) return;
    c.destroying_ = true;
    Unlink(c);
    if (c.awoken_) c.OnDestroy();
    routines_.StopAll(&c);
    if (!alive) return; // its object went with it
    auto& list = c.object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

void Scene::CallDestroyHandlers(SceneObject& o) {
    std::vector<Ref<Component>> comps;
    comps.reserve(o.components_.size());
    for (const auto& c : o.components_)
        comps.emplace_back(c.get());
    for (const auto& r : comps) {
        Component* c = r.Get();
        if (!c || c->destroying_) continue;
        c->destroying_ = true;
        Unlink(*c);
        if (c->awoken_) c->OnDestroy();
        routines_.StopAll(c);
    }
}

void Scene::DestroyObjectNow(SceneObject& root) {
    if (root.destroying_) return;
    // A handler below may destroy an ancestor at once, and root with it.
    const Ref<SceneObject> self(&root);
    // An object in the middle of being activated or deactivated (a handler of
    // its OnEnable or OnDisable asked for this) cannot be freed under that
    // walk: it goes at the end of the frame instead.
    for (std::vector<const Transform*> open{&root.transform_}; !open.empty();) {
        const Transform* t = open.back();
        open.pop_back();
        if (t->owner_->activating_) {
            Destroy(&root);
            return;
        }
        open.insert(open.end(), t->children_.begin(), t->children_.end());
    }
    // Leaving the active hierarchy first gives every enabled component its OnDisable.
    if (root.activeInHierarchy_) {
        root.leaving_ = true;
        root.activeSelf_ = false;
        root.RefreshActive(false);
    }
    if (!self || root.destroying_) return;
    std::vector<Ref<SceneObject>> subtree;
    std::vector<Transform*> stack{&root.transform_};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->owner_->destroying_ = true;
        subtree.emplace_back(t->owner_);
        for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it)
            stack.push_back(*it);
    }
    for (const auto& r : subtree) {
        if (SceneObject* o = r.Get()) CallDestroyHandlers(*o);
    }
    if (!self) return;
    if (Transform* p = root.transform_.parent_) {
        std::erase(p->children_, &root.transform_);
    } else {
        RemoveRoot(root);
    }
    // Children before their parents, so no transform outlives its parent pointer.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* o = it->Get();
        if (!o) continue;
        // Objects created under a dying parent by a handler go too.
        for (Transform* extra : std::vector<Transform*>(o->transform_.children_)) {
            if (!extra->owner_->destroying_) DestroyObjectNow(*extra->owner_);
        }
        // Leave the parent's child list before going, or the parent's turn
        // above would walk a freed child. Children go last first, so inside
        // a subtree each one is its parent's last.
        if (Transform* p = o->transform_.parent_) {
            auto& sib = p->children_;
            if (!sib.empty() && sib.back() == &o->transform_)
                sib.pop_back();
            else
                std::erase(sib, &o->transform_);
        }
        // A component a handler added after its object's turn goes with it
        // too: nothing may keep pointing at it.
        for (const auto& c : o->components_) {
            if (c->destroying_) continue;
            c->destroying_ = true;
            Unlink(*c);
        }
        StructureChanged();
        const std::size_t idx = o->ownerIndex_;
        std::swap(owned_[idx], owned_.back());
        owned_[idx]->ownerIndex_ = idx;
        owned_.pop_back();
    }
}

void Destroy(Object* target) {
    if (Scene* s = Scene::Current()) s->Destroy(target);
}

void DestroyImmediate(Object* target) {
    if (Scene* s = Scene::Current()) s->DestroyImmediate(target);
}

} // namespace th
