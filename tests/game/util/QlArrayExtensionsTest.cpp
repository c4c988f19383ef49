/*
 * Checks the helpers that shuffle an array, remove one index and filter out disabled components.
 * Shuffling comes in an in-place form and a copying form, and the tests pin which of them touches
 * its argument. Bad indexes are observed through a log capture, since the call itself just returns
 * the same contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/util/QlArrayExtensions.h"

namespace th {
namespace {

using A = QlArrayExtensions;

// Gives 0 to n - 1 in ascending order, so sorting a shuffled copy must give it back. A negative n
// would turn into a huge size in the cast.
std::vector<int> Iota(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(QlArrayExtensions, RandomSelfShufflesInPlaceKeepingEveryElement) {
    const std::vector<int> sorted = Iota(20);
    bool moved = false;
    for (int round = 0; round < 5; ++round) {
        std::vector<int> v = sorted;
        std::vector<int>& result = A::RandomSelf(v);
        EXPECT_EQ(&result, &v);
        // A copy is sorted so that v keeps its shuffled order for the comparison with sorted
        // below.
        std::vector<int> check = v;
        std::sort(check.begin(), check.end());
        EXPECT_EQ(check, sorted); // a permutation
        moved = moved || v != sorted;
    }
    // Five shuffles of twenty all landing on the identity: about 1 in 10^91.
    EXPECT_TRUE(moved);
}

TEST(QlArrayExtensions, RandomSelfOfZeroOrOneElementIsUnchanged) {
    std::vector<std::string> none;
    std::vector<std::string> one{"only"};
    EXPECT_TRUE(A::RandomSelf(none).empty());
    EXPECT_EQ(A::RandomSelf(one), std::vector<std::string>{"only"});
}

TEST(QlArrayExtensions, RandomGivesAShuffledCopy) {
    const std::vector<int> input = Iota(30);
    std::vector<int> copy = A::Random(input);
    // The input is compared with a fresh sequence to show that the shuffle did not reach it.
    EXPECT_EQ(input, Iota(30));
    std::sort(copy.begin(), copy.end());
    EXPECT_EQ(copy, input);
}

TEST(QlArrayExtensions, RemoveAt) {
    const std::vector<int> v{10, 20, 30, 40};
    // First, last and middle index, then the sole element, which must leave an empty array.
    EXPECT_EQ(A::RemoveAt(v, 0), (std::vector<int>{20, 30, 40}));
    EXPECT_EQ(A::RemoveAt(v, 3), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(A::RemoveAt(v, 1), (std::vector<int>{10, 30, 40}));
    EXPECT_EQ(A::RemoveAt(std::vector<int>{7}, 0), std::vector<int>{});
    EXPECT_EQ(v, (std::vector<int>{10, 20, 30, 40}));
}

TEST(QlArrayExtensions, RemoveAtOutsideTheArrayLogsAndKeepsEverything) {
    LogCapture log;
    const std::vector<int> v{1, 2};
    // Index 2 is the first one past the end of two elements, and -1 is just below the start. Both
    // must log one error.
    EXPECT_EQ(A::RemoveAt(v, 2), v);
    EXPECT_EQ(A::RemoveAt(v, -1), v);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.Contains("RemoveAt: index 2 is outside an array of 2", LogLevel::Error));
}

// Adds nothing to Component, because the filter depends on the enabled flag alone.
class Probe : public Component {};

TEST(QlArrayExtensions, RemoveDisableKeepsTheEnabledInOrder) {
    Scene scene;
    std::vector<Probe*> probes;
    for (int i = 0; i < 5; ++i)
        probes.push_back(scene.CreateObject(std::to_string(i))->AddComponent<Probe>());
    probes[1]->SetEnabled(false);
    probes[3]->SetEnabled(false);
    // Enabled but on an inactive object still counts: the flag is what matters.
    probes[4]->object().SetActive(false);

    std::vector<Probe*> raw = probes;
    // The null goes between probes 1 and 2. Of the six entries the null and the disabled 1 and 3
    // drop out, leaving 0, 2 and 4.
    raw.insert(raw.begin() + 2, nullptr);
    EXPECT_EQ(A::RemoveDisable(raw), (std::vector<Probe*>{probes[0], probes[2], probes[4]}));

    // The Refs are taken before probe 0 is destroyed, so the first one refers to a dead component
    // when the filter sees it and must be dropped like a null.
    std::vector<Ref<Probe>> refs(probes.begin(), probes.end());
    scene.DestroyImmediate(probes[0]);
    const std::vector<Ref<Probe>> kept = A::RemoveDisable(refs);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].Get(), probes[2]);
    EXPECT_EQ(kept[1].Get(), probes[4]);
}

} // namespace
} // namespace th
