#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

namespace th {

// Base of everything a Ref can point at: scene objects, components, assets.
// Each object holds a slot in a handle table; destroying it bumps the slot's
// generation, so every Ref to it tests false from then on.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    std::uint32_t InstanceId() const { return handleIndex_; }

    std::uint32_t handleIndex() const { return handleIndex_; }
    std::uint32_t handleGeneration() const { return handleGeneration_; }

    // Looks up a live object by handle; nullptr when it was destroyed.
    static Object* Lookup(std::uint32_t index, std::uint32_t generation);
    static std::size_t LiveCount();

protected:
    std::string name_;

private:
    std::uint32_t handleIndex_;
    std::uint32_t handleGeneration_;
};

// A weak, non-owning handle. Tests false once its target is destroyed.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            const Object* o = target;
            index_ = o->handleIndex();
            gen_ = o->handleGeneration();
        }
    }
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        if (index_ == kNone) return nullptr;
        return static_cast<T*>(Object::Lookup(index_, gen_));
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Identity of the handle, not liveness: two Refs to one object are equal
    // even after it died.
    bool operator==(const Ref& o) const { return index_ == o.index_ && gen_ == o.gen_; }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    // Whether this handle was ever set (even if its target has since died).
    bool IsAssigned() const { return index_ != kNone; }
    void Reset() {
        index_ = kNone;
        gen_ = 0;
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t index_ = kNone;
    std::uint32_t gen_ = 0;
};

template <class T, class U> Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

// True when `o` is a live object (not null, not destroyed).
template <class T> bool IsAlive(const Ref<T>& r) {
    return static_cast<bool>(r);
}

} // namespace th
