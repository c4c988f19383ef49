#include "engine/core/Routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace th {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("Routine stopped by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_ && !childOwnedByParent_) handle_.destroy();
        handle_ = o.handle_;
        childOwnedByParent_ = o.childOwnedByParent_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    // A child awaited by its parent lives in the parent's chain; the scheduler
    // destroys the chain.
    if (handle_ && !childOwnedByParent_) handle_.destroy();
}

namespace {
// The frame a wait began in, which must not resume it. A wait begun between
// frames (a creation step while the scene is built, a pause handler) belongs to
// no frame, so the next frame may resume it.
constexpr std::uint64_t kNoFrame = ~std::uint64_t{0};
std::uint64_t WaitFrame() {
    return Time::inFrame() ? Time::frameCount() : kNoFrame;
}
} // namespace

void NextFrame::await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::Wait::NextFrame;
    h.promise().frameAwaited = WaitFrame();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::Wait::GameSeconds;
    h.promise().wakeAt = static_cast<double>(Time::time()) + seconds;
    h.promise().frameAwaited = WaitFrame();
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    h.promise().wait = Routine::Wait::RealSeconds;
    h.promise().wakeAt = static_cast<double>(Time::unscaledTime()) + seconds;
    h.promise().frameAwaited = WaitFrame();
}

void WaitUntil::await_suspend(Routine::Handle h) {
    h.promise().wait = Routine::Wait::Until;
    h.promise().until = std::move(condition);
    h.promise().frameAwaited = WaitFrame();
}

RoutineScheduler::~RoutineScheduler() {
    StopEverything();
}

Routine::Handle RoutineScheduler::Innermost(Routine::Handle h) {
    while (h && h.promise().wait == Routine::Wait::Child && h.promise().child)
        h = h.promise().child;
    return h;
}

void RoutineScheduler::DestroyChain(Routine::Handle h) {
    while (h) {
        Routine::Handle child = h.promise().wait == Routine::Wait::Child ? h.promise().child : Routine::Handle{};
        h.destroy();
        h = child;
    }
}

bool RoutineScheduler::Advance(Routine::Handle h) {
    // Resume the innermost routine; when it ends, hand control back up the chain.
    Routine::Handle cur = Innermost(h);
    for (;;) {
        cur.promise().wait = Routine::Wait::None;
        cur.resume();
        if (!cur.promise().done) {
            if (cur.promise().wait == Routine::Wait::Child) {
                // It started a child: run the child at once, like a fresh start.
                cur = cur.promise().child;
                continue;
            }
            return false;
        }
        Routine::Handle parent = cur.promise().parent;
        if (!parent) return true;
        parent.promise().child = {};
        cur.destroy();
        cur = parent;
    }
}

RoutineId RoutineScheduler::Start(const void* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    const RoutineId id = ++nextId_;
    entries_.push_back({id, owner, h, false});
    ++stepping_;
    const bool finished = Advance(h);
    --stepping_;
    // Look the entry up again: the routine may have started others.
    for (auto& e : entries_) {
        if (e.id == id) {
            if (finished || e.stopped) {
                e.stopped = true;
                dirty_ = true;
            }
            break;
        }
    }
    if (stepping_ == 0 && dirty_) Compact();
    return id;
}

void RoutineScheduler::Stop(RoutineId id) {
    for (auto& e : entries_) {
        if (e.id == id && !e.stopped) {
            e.stopped = true;
            dirty_ = true;
        }
    }
    if (stepping_ == 0 && dirty_) Compact();
}

void RoutineScheduler::StopAll(const void* owner) {
    for (auto& e : entries_) {
        if (e.owner == owner && !e.stopped) {
            e.stopped = true;
            dirty_ = true;
        }
    }
    if (stepping_ == 0 && dirty_) Compact();
}

void RoutineScheduler::StopEverything() {
    for (auto& e : entries_)
        e.stopped = true;
    dirty_ = true;
    if (stepping_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    for (const auto& e : entries_) {
        if (e.id == id) return !e.stopped;
    }
    return false;
}

std::size_t RoutineScheduler::Count() const {
    std::size_t n = 0;
    for (const auto& e : entries_)
        n += e.stopped ? 0 : 1;
    return n;
}

void RoutineScheduler::Step() {
    ++stepping_;
    const std::uint64_t frame = Time::frameCount();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].stopped) continue;
        Routine::Handle inner = Innermost(entries_[i].handle);
        auto& p = inner.promise();
        if (p.frameAwaited == frame && p.wait != Routine::Wait::None) continue;
        bool ready = false;
        switch (p.wait) {
        case Routine::Wait::None:
        case Routine::Wait::NextFrame:
            ready = true;
            break;
        case Routine::Wait::GameSeconds:
            ready = Time::time() >= p.wakeAt;
            break;
        case Routine::Wait::RealSeconds:
            ready = Time::unscaledTime() >= p.wakeAt;
            break;
        case Routine::Wait::Until:
            ready = p.until && p.until();
            break;
        case Routine::Wait::Child:
            ready = false;
            break;
        }
        if (!ready) continue;
        const RoutineId id = entries_[i].id;
        const Routine::Handle root = entries_[i].handle;
        const bool finished = Advance(root);
        // entries_ may have grown (no reallocation hazard: index access only).
        if (finished && entries_[i].id == id) {
            entries_[i].stopped = true;
            dirty_ = true;
        }
    }
    --stepping_;
    if (stepping_ == 0 && dirty_) Compact();
}

void RoutineScheduler::Compact() {
    // Destroying a frame can run destructors that stop other routines, so take
    // the dead entries out first.
    std::vector<Routine::Handle> dead;
    std::erase_if(entries_, [&](const Entry& e) {
        if (e.stopped) dead.push_back(e.handle);
        return e.stopped;
    });
    dirty_ = false;
    for (Routine::Handle h : dead)
        DestroyChain(h);
}

} // namespace th
