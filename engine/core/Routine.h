#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace th {

// A procedure that runs across frames. Write it as a coroutine returning
// Routine and co_await one of the waits below (or another Routine, which runs
// to its end first). Start it on a component; it runs at once up to its first
// wait, and is resumed by the frame loop after the frame updates.
class Routine {
public:
    enum class Wait : std::uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until, Child };

    struct promise_type {
        Wait wait = Wait::None;
        double wakeAt = 0;              // clock value for the timed waits
        std::uint64_t frameAwaited = 0; // never resumed in the frame it waited
        std::function<bool()> until;    // Wait::Until
        std::coroutine_handle<promise_type> child;
        std::coroutine_handle<promise_type> parent;
        bool done = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    bool Valid() const { return static_cast<bool>(handle_); }

    // co_await of a Routine inside a Routine: the child runs first.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P> void await_suspend(std::coroutine_handle<P> parent) {
        parent.promise().wait = Wait::Child;
        parent.promise().child = handle_;
        handle_.promise().parent = Handle::from_address(parent.address());
        childOwnedByParent_ = true;
    }
    void await_resume() {}

private:
    Handle handle_;
    bool childOwnedByParent_ = false;
};

// Waits; use as `co_await NextFrame();`, `co_await WaitSeconds(0.5f);`.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitRealSeconds {
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

using RoutineId = std::uint64_t;

// Runs every started routine. Owned by the scene; `owner` is the component a
// routine was started on, so all of them stop together with it.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    RoutineId Start(const void* owner, Routine routine);
    void Stop(RoutineId id);
    void StopAll(const void* owner);
    void StopEverything();
    bool IsRunning(RoutineId id) const;
    // Resumes every routine whose wait is over. Called once per frame.
    void Step();
    std::size_t Count() const;

private:
    struct Entry {
        RoutineId id;
        const void* owner;
        Routine::Handle handle;
        bool stopped;
    };
    // Runs `h` until it waits or ends; a finished child resumes its parent.
    static bool Advance(Routine::Handle h);
    static Routine::Handle Innermost(Routine::Handle h);
    static void DestroyChain(Routine::Handle h);
    void Compact();

    std::vector<Entry> entries_;
    RoutineId nextId_ = 0;
    int stepping_ = 0;
    bool dirty_ = false;
};

} // namespace th
