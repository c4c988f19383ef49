#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/CountingAllocator.h"

namespace th::test {

// The counter itself must see allocations, or every zero-allocation test
// elsewhere would pass vacuously.
TEST(AllocationCounter, SeesHeapAllocations) {
    AllocationCounter counter;
    auto p = std::make_unique<int>(3);
    std::vector<int> v(100);
    EXPECT_GE(counter.count(), 2u);
    EXPECT_EQ(*p, 3);
}

} // namespace th::test
