#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace th {

// Identity of a listener added as a lambda; keep it to remove the listener.
using ListenerToken = std::uint64_t;

// An ordered list of listeners invoked synchronously. Listeners are added and
// removed by identity (object + member function, or a token). Adding or
// removing while the event is being invoked is safe: a listener added during
// an invoke is first called by the next one, a removed one is never called
// again. Invoking allocates nothing.
template <typename... Args> class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    template <class C> void AddListener(C* target, void (C::*fn)(Args...)) {
        auto l = std::make_unique<Listener>();
        l->target = target;
        static_assert(sizeof(fn) <= sizeof(MemberBytes));
        std::memcpy(l->member.data(), &fn, sizeof(fn));
        l->thunk = [](void* t, const MemberBytes& bytes, Args... args) {
            void (C::*f)(Args...);
            std::memcpy(&f, bytes.data(), sizeof(f));
            (static_cast<C*>(t)->*f)(args...);
        };
        listeners_.push_back(std::move(l));
    }

    template <class C> void RemoveListener(C* target, void (C::*fn)(Args...)) {
        MemberBytes bytes{};
        std::memcpy(bytes.data(), &fn, sizeof(fn));
        for (auto& l : listeners_) {
            if (l->alive && !l->token && l->target == target && l->member == bytes) {
                Kill(*l);
                return;
            }
        }
    }

    ListenerToken AddListener(std::function<void(Args...)> fn) {
        auto l = std::make_unique<Listener>();
        l->fn = std::move(fn);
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

    void Invoke(Args... args) {
        ++depth_;
        const std::size_t n = listeners_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Listener& l = *listeners_[i];
            if (!l.alive) continue;
            if (l.thunk) {
                l.thunk(l.target, l.member, args...);
            } else {
                l.fn(args...);
            }
        }
        if (--depth_ == 0 && dirty_) Compact();
    }

private:
    using MemberBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    using Thunk = void (*)(void*, const MemberBytes&, Args...);
    struct Listener {
        void* target = nullptr;
        MemberBytes member{};
        Thunk thunk = nullptr;
        std::function<void(Args...)> fn;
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

    // Listeners live behind pointers so a listener added during an invoke
    // never moves the one currently running.
    std::vector<std::unique_ptr<Listener>> listeners_;
    ListenerToken nextToken_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

} // namespace th
