/*
 * Gives every object a slot in one shared table and resolves index and generation pairs back to
 * live objects. Construction reuses a freed slot before growing the table, and destruction frees
 * it. Nothing here locks, so concurrent use needs outside synchronisation.
 */
#include "engine/scene/Object.h"

#include <vector>

namespace th {
namespace {
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// Function-local so objects built during static initialisation find it.
struct HandleTable {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeList;
    std::size_t live = 0;
};
HandleTable& Table() {
    static HandleTable t;
    return t;
}
} // namespace

Object::Object() {
    HandleTable& t = Table();
    if (!t.freeList.empty()) {
        handleIndex_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        handleIndex_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    // Bound only after any growth above, which may move the slots.
    Slot& s = t.slots[handleIndex_];
    s.object = this;
    handleGeneration_ = s.generation;
    ++t.live;
}

Object::~Object() {
    HandleTable& t = Table();
    Slot& s = t.slots[handleIndex_];
    s.object = nullptr;
    // A handle to slot 5, generation 1 stops matching once this makes it 2, even after the slot is
    // reused.
    ++s.generation;
    t.freeList.push_back(handleIndex_);
    --t.live;
}

Object* Object::Lookup(std::uint32_t index, std::uint32_t generation) {
    const HandleTable& t = Table();
    if (index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[index];
    return s.generation == generation ? s.object : nullptr;
}

std::size_t Object::LiveCount() {
    return Table().live;
}

} // namespace th
