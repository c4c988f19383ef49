#pragma once
#include <cstddef>

namespace th::test {

// Counts global heap allocations made on this thread while a scope is open.
// The test binary replaces operator new; counting costs nothing when no scope
// is open.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;

private:
    std::size_t start_;
};

} // namespace th::test
