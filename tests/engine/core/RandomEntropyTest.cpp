// The entropy for identifiers: the machine's by default, a seed's in a run
// that must repeat itself.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Random.h"

namespace th {
namespace {

std::vector<std::uint64_t> Draws(int n) {
    std::vector<std::uint64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Random::Entropy());
    return out;
}

TEST(RandomEntropy, ASeedRepeatsTheDrawsAndLeavesTheGlobalGeneratorAlone) {
    Random::Global().Seed(1);
    const float before = Random::Global().Value();
    Random::SeedEntropy(7);
    const std::vector<std::uint64_t> a = Draws(4);
    Random::SeedEntropy(7);
    EXPECT_EQ(Draws(4), a);
    Random::SeedEntropy(8);
    EXPECT_NE(Draws(4), a);
    EXPECT_NE(a[0], a[1]) << "a stream, not one value";
    Random::Global().Seed(1);
    EXPECT_EQ(Random::Global().Value(), before);
}

} // namespace
} // namespace th
