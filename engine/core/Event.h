#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace th {

// Identity of a listener added as a lambda; keep it to remove the listener.
using ListenerToken = std::uint64_t;

// A listener as a small copyable value with an identity: a free function, an
// object + member function, or a lambda wrapped once with Wrap (its copies
// share the identity). Add one action to many events and remove it from all
// of them by the same value. Calling it allocates nothing.
template <typename... Args> class EventAction {
public:
    EventAction() = default;
    EventAction(void (*fn)(Args...)) {
        if (!fn) return;
        kind_ = Kind::Function;
        static_assert(sizeof(fn) <= sizeof(MemberBytes));
        std::memcpy(bytes_.data(), &fn, sizeof(fn));
        thunk_ = [](void*, const MemberBytes& bytes, Args... args) {
            void (*f)(Args...);
            std::memcpy(&f, bytes.data(), sizeof(f));
            f(args...);
        };
    }
    template <class C> EventAction(C* target, void (C::*fn)(Args...)) {
        if (!target || !fn) return;
        kind_ = Kind::Member;
        target_ = target;
        static_assert(sizeof(fn) <= sizeof(MemberBytes));
        std::memcpy(bytes_.data(), &fn, sizeof(fn));
        thunk_ = [](void* t, const MemberBytes& bytes, Args... args) {
            void (C::*f)(Args...);
            std::memcpy(&f, bytes.data(), sizeof(f));
            (static_cast<C*>(t)->*f)(args...);
        };
    }
    // A lambda (or any callable) as an action with an identity of its own.
    template <class F> static EventAction Wrap(F&& fn) {
        // Kept as its own type: a call is one jump into the lambda's body.
        using Fn = std::decay_t<F>;
        static_assert(std::is_invocable_v<Fn&, Args...>, "an action takes the event's arguments");
        EventAction a;
        auto held = std::make_shared<Fn>(std::forward<F>(fn));
        a.kind_ = Kind::Handle;
        a.target_ = held.get();
        a.held_ = std::move(held);
        a.thunk_ = [](void* t, const MemberBytes&, Args... args) { (*static_cast<Fn*>(t))(args...); };
        return a;
    }

    explicit operator bool() const { return kind_ != Kind::None; }
    void operator()(Args... args) const {
        if (thunk_) thunk_(target_, bytes_, args...);
    }
    // Same function on the same object; for wrapped lambdas, copies of one Wrap.
    bool operator==(const EventAction& o) const {
        return kind_ == o.kind_ && target_ == o.target_ && bytes_ == o.bytes_;
    }

private:
    enum class Kind : std::uint8_t { None, Function, Member, Handle };
    using MemberBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    using Thunk = void (*)(void*, const MemberBytes&, Args...);

    Kind kind_ = Kind::None;
    void* target_ = nullptr;
    MemberBytes bytes_{};
    Thunk thunk_ = nullptr;
    std::shared_ptr<void> held_; // a wrapped lambda, shared by the copies
};

// A listener bound by a scene or template file: an operation of a component,
// resolved by the data layer when the file loads. The event keeps the
// bindings in file order and calls them ahead of the listeners code adds
// (they exist from the load on). `call` looks the target up by its handle
// (index, generation) and runs `operation` on it while it lives; a binding
// whose target was destroyed is skipped. Arguments of the event are not
// passed on: bound operations take none.
struct EventBinding {
    using Call = void (*)(const void* operation, std::uint32_t index, std::uint32_t generation);
    const void* operation = nullptr;
    Call call = nullptr;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

// An ordered list of listeners invoked synchronously. Listeners are added and
// removed by identity: an action (object + member function, free function,
// or a wrapped lambda), or a token for a lambda added as it is. Adding or
// removing while the event is being invoked is safe: a listener added during
// an invoke is first called by the next one, a removed one is never called
// again. Invoking allocates nothing.
//
// Bindings from data files (see EventBinding) are called first, in file
// order; listener operations (ListenerCount, RemoveAllListeners) concern the
// listeners code added only.
template <typename... Args> class Event {
public:
    using Action = EventAction<Args...>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    void AddListener(const Action& action) {
        if (!action) return;
        auto l = std::make_unique<Listener>();
        l->action = action;
        listeners_.push_back(std::move(l));
    }
    // Removes the earliest live listener added with an equal action.
    void RemoveListener(const Action& action) {
        for (auto& l : listeners_) {
            if (l->alive && !l->token && l->action == action) {
                Kill(*l);
                return;
            }
        }
    }

    template <class C> void AddListener(C* target, void (C::*fn)(Args...)) { AddListener(Action(target, fn)); }
    template <class C> void RemoveListener(C* target, void (C::*fn)(Args...)) { RemoveListener(Action(target, fn)); }

    // A lambda added as it is: the token removes it. (A free function
    // pointer or an action goes to the forms above.)
    template <class F>
    requires(std::invocable<F&, Args...> && !std::is_convertible_v<F, Action>) ListenerToken AddListener(F&& fn) {
        auto l = std::make_unique<Listener>();
        l->action = Action::Wrap(std::forward<F>(fn));
        l->token = ++nextToken_;
        listeners_.push_back(std::move(l));
        return nextToken_;
    }

    void RemoveListener(ListenerToken token) {
        for (auto& l : listeners_) {
            if (l->alive && l->token == token) {
                Kill(*l);
                return;
            }
        }
    }

    void RemoveAllListeners() {
        // Outside an invoke, Kill would compact the list under this loop.
        if (depth_ == 0) {
            listeners_.clear();
            dirty_ = false;
            return;
        }
        for (auto& l : listeners_)
            Kill(*l);
    }

    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (const auto& l : listeners_)
            n += l->alive ? 1 : 0;
        return n;
    }

    // The data layer's bindings (replaced as a whole when a file is read or
    // a template copied).
    const std::vector<EventBinding>& bindings() const { return bindings_; }
    void SetBindings(std::vector<EventBinding> bindings) { bindings_ = std::move(bindings); }

    void Invoke(Args... args) {
        ++depth_;
        // By index and through copies: a bound operation may replace the
        // bindings (a reload) without pulling the walk's ground away.
        for (std::size_t i = 0; i < bindings_.size(); ++i) {
            const EventBinding b = bindings_[i];
            if (b.call) b.call(b.operation, b.index, b.generation);
        }
        const std::size_t n = listeners_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Listener& l = *listeners_[i];
            if (l.alive) l.action(args...);
        }
        if (--depth_ == 0 && dirty_) Compact();
    }

private:
    struct Listener {
        Action action;
        ListenerToken token = 0;
        bool alive = true;
    };

    void Kill(Listener& l) {
        if (!l.alive) return;
        l.alive = false;
        dirty_ = true;
        if (depth_ == 0) Compact();
    }

    void Compact() {
        std::erase_if(listeners_, [](const std::unique_ptr<Listener>& l) { return !l->alive; });
        dirty_ = false;
    }

    std::vector<EventBinding> bindings_;
    // Listeners live behind pointers so a listener added during an invoke
    // never moves the one currently running.
    std::vector<std::unique_ptr<Listener>> listeners_;
    ListenerToken nextToken_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

} // namespace th
