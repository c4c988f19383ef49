// Components come from size-class pools: every block is aligned like the
// heap's, no two live blocks overlap (whatever mix of sizes), and a freed
// block is handed out again to the next component of its size class.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/scene/Component.h"

namespace th::test {
namespace {

struct Block {
    void* p;
    std::size_t size;
    unsigned char mark;
};

// The sizes around each class edge, the pool's largest and past it.
constexpr std::size_t kSizes[] = {1, 8, 15, 16, 17, 31, 32, 33, 100, 255, 256, 257, 496, 497, 511, 512, 513, 2000};

TEST(ComponentPool, BlocksAreAlignedAndDisjointAcrossSizesAndChunks) {
    std::vector<Block> live;
    // 160 rounds: the big classes cross more than one chunk.
    for (int round = 0; round < 160; ++round) {
        for (std::size_t size : kSizes) {
            void* p = Component::operator new(size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << "size " << size;
            const auto mark = static_cast<unsigned char>(live.size() * 31 + 7);
            std::memset(p, mark, size);
            live.push_back({p, size, mark});
        }
    }
    for (const Block& b : live) {
        const auto* bytes = static_cast<const unsigned char*>(b.p);
        for (std::size_t i = 0; i < b.size; ++i)
            ASSERT_EQ(bytes[i], b.mark) << "a block of " << b.size << " bytes was overwritten at " << i;
    }
    for (const Block& b : live)
        Component::operator delete(b.p, b.size);
}

TEST(ComponentPool, AFreedBlockServesTheNextOfItsClassOnly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer build hands every block to the heap";
#else
    struct Case {
        std::size_t freed, next;
        bool reused;
    };
    const Case cases[] = {
        {24, 24, true},  {17, 32, true},  {32, 17, true},    {512, 500, true},
        {16, 17, false}, {32, 48, false}, {496, 512, false},
    };
    for (const Case& c : cases) {
        void* a = Component::operator new(c.freed);
        Component::operator delete(a, c.freed);
        void* b = Component::operator new(c.next);
        EXPECT_EQ(a == b, c.reused) << c.freed << " then " << c.next;
        // The freed block stays usable for whoever got it.
        std::memset(b, 0x5A, c.next);
        Component::operator delete(b, c.next);
    }
#endif
}

} // namespace
} // namespace th::test
