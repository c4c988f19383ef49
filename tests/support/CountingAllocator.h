#pragma once
#include <cstddef>

namespace th::test {

// Counts the heap allocations of the whole process while a scope is open:
// malloc, calloc, realloc, the aligned allocators and every form of new, on
// every thread (the game's workers and the libraries' own included). Only the
// OpenGL driver's allocations inside GL calls are left out, and counted apart.
// Counting costs one load per allocation when no scope is open; with
// TH_ALLOC_TRACE=1 each counted allocation prints its stack.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations since this scope opened.
    std::size_t count() const;
    // Allocations the graphics driver made inside GL calls meanwhile.
    std::size_t driverCount() const;

private:
    std::size_t start_ = 0;
    std::size_t leftOutStart_ = 0;
};

} // namespace th::test
