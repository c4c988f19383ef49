/*
 * Checks that a behaviour can tell shutdown from ordinary destruction. One object is destroyed
 * during play and one by the quit, and each writes the flag it sees at that moment into a local of
 * the test.
 */
#include <gtest/gtest.h>

#include "tests/game/GameFixture.h"

namespace th {
namespace {

// Reads its own quitting flag when it goes.
class FlagReader : public QLBehaviour {
public:
    int* seen = nullptr; // -1 until destroyed, then the flag

protected:
    void OnDestroy() override {
        // Read before the base class handles the destruction, so the base cannot affect the
        // recorded value.
        if (seen) *seen = isQuitting ? 1 : 0;
        QLBehaviour::OnDestroy();
    }
};

class QuittingTest : public test::ServicesEnvironment {};

TEST_F(QuittingTest, TheQuitSetsTheFlagOfEveryBehaviourAndPlayDoesNot) {
    int played = -1, kept = -1;
    auto* p = scene().CreateObject("played")->AddComponent<FlagReader>();
    p->seen = &played;
    auto* k = scene().CreateObject("kept")->AddComponent<FlagReader>();
    k->seen = &kept;
    Frame();
    EXPECT_FALSE(k->isQuitting);

    scene().Destroy(p);
    Frame();
    EXPECT_EQ(played, 0) << "destroyed during play";
    EXPECT_FALSE(k->isQuitting);

    scene().Quit();
    EXPECT_EQ(kept, 1) << "the quit handler set the flag before the object went";
}

} // namespace
} // namespace th
