// Fixed-size pools for components. A scene of many objects creates most of
// its components in a row; carved from one chunk they sit next to each other
// in creation order, the order the frame passes walk them in. Freed blocks
// go back to their size's list for the next component of that size.
#include <cstdint>
#include <mutex>
#include <new>

#include "engine/scene/Component.h"

namespace th {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false; // the sanitizer watches every block on its own
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 16;    // what malloc would align to
constexpr std::size_t kLargest = 512; // bigger ones come from the heap
constexpr std::size_t kChunk = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* next = nullptr; // bump pointer into the current chunk
    char* end = nullptr;
};

// Never destroyed: components may outlive every other static.
struct Pools {
    std::mutex lock;
    SizeClass classes[kLargest / kGrain];
};
Pools& P() {
    static Pools* p = new Pools;
    return *p;
}

std::size_t ClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain - 1;
}

} // namespace

void* Component::operator new(std::size_t size) {
    if (!kPooled || size == 0 || size > kLargest) return ::operator new(size);
    Pools& p = P();
    const std::size_t k = ClassOf(size);
    const std::size_t block = (k + 1) * kGrain;
    std::lock_guard<std::mutex> hold(p.lock);
    SizeClass& c = p.classes[k];
    if (FreeBlock* f = c.free) {
        c.free = f->next;
        return f;
    }
    if (static_cast<std::size_t>(c.end - c.next) < block) {
        // The rest of the old chunk (less than a block) is left unused.
        c.next = static_cast<char*>(::operator new(kChunk));
        c.end = c.next + kChunk;
    }
    void* out = c.next;
    c.next += block;
    return out;
}

void Component::operator delete(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
    if (!kPooled || size == 0 || size > kLargest) return ::operator delete(ptr);
    Pools& p = P();
    std::lock_guard<std::mutex> hold(p.lock);
    SizeClass& c = p.classes[ClassOf(size)];
    auto* f = static_cast<FreeBlock*>(ptr);
    f->next = c.free;
    c.free = f;
}

// Over-aligned components are rare: the heap serves them as it is.
void* Component::operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}

void Component::operator delete(void* ptr, std::size_t, std::align_val_t align) noexcept {
    ::operator delete(ptr, align);
}

} // namespace th
