/*
 * Checks that vibration requests reach a counting haptics object under the right kind, that quick
 * repeats are dropped, and that nothing plays when the config does not offer vibration. The tests
 * that go through the manager add the services and run a frame before they use it, then read the
 * shared counters. The log test uses a counter of its own and needs no services.
 */
#include "engine/core/Log.h"
#include "tests/game/GameFixture.h"

namespace th::test {
namespace {

class VibrationManagerTest : public ServicesEnvironment {};

// Each operation reaches the haptics with its own kind, and keeps a key of
// its own kind: the same caller key throttles within one kind only.
TEST_F(VibrationManagerTest, NineKindsReachTheHapticsUnderTheirOwnKeys) {
    AddServices();
    Frame();
    // The lambdas capture nothing, so they convert to plain function pointers and fit in the
    // table. The text in line only labels a failure.
    struct Case {
        void (*play)(VibrationManager&);
        HapticKind kind;
        const char* line;
    } cases[] = {
        {[](VibrationManager& v) { v.Selection(0.03f, "k"); }, HapticKind::Selection, "haptics: selection"},
        {[](VibrationManager& v) { v.Success(0.03f, "k"); }, HapticKind::Success, "haptics: success"},
        {[](VibrationManager& v) { v.Warning(0.03f, "k"); }, HapticKind::Warning, "haptics: warning"},
        {[](VibrationManager& v) { v.Failure(0.03f, "k"); }, HapticKind::Failure, "haptics: failure"},
        {[](VibrationManager& v) { v.LightImpact(0.03f, "k"); }, HapticKind::LightImpact, "haptics: light impact"},
        {[](VibrationManager& v) { v.MediumImpact(0.03f, "k"); }, HapticKind::MediumImpact, "haptics: medium impact"},
        {[](VibrationManager& v) { v.HeavyImpact(0.03f, "k"); }, HapticKind::HeavyImpact, "haptics: heavy impact"},
        {[](VibrationManager& v) { v.RigidImpact(0.03f, "k"); }, HapticKind::RigidImpact, "haptics: rigid impact"},
        {[](VibrationManager& v) { v.SoftImpact(0.03f, "k"); }, HapticKind::SoftImpact, "haptics: soft impact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The counter keeps growing from row to row, so each row is measured against its own
        // starting total.
        const int before = haptics.Total();
        c.play(*vibration);
        // Same key and no frame in between, so this call falls inside the 0.03 interval and the
        // total rises by one, not two.
        c.play(*vibration);
        EXPECT_EQ(haptics.Total(), before + 1) << "the kind's repeat is dropped, the first of each kind plays";
        EXPECT_EQ(haptics.Count(c.kind), 1);
        EXPECT_EQ(haptics.Last(), c.kind);
        // The row's index is the expected code: Warning is the third row, so it must be 2. This
        // needs c to be a reference into the array, and the rows must stay in enum order.
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(&c - cases)) << "the facility's code";
    }
}

TEST_F(VibrationManagerTest, TheStandInWritesEachPatternToTheDebugLog) {
    CountingHaptics standIn;
    LogCapture log;
    standIn.Play(HapticKind::RigidImpact);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Debug);
    EXPECT_EQ(log.Entries()[0].text, "haptics: rigid impact");
    EXPECT_EQ(standIn.Count(HapticKind::RigidImpact), 1);
}

TEST_F(VibrationManagerTest, NotOfferedMeansNeverWhateverTheSwitchSays) {
    // Set before the services are added, so they start up with vibration not offered.
    config->Vibration = false;
    AddServices();
    Frame();
    for (bool on : {true, false}) {
        // There is only a toggle, so the current value is compared first to reach the wanted
        // state.
        if (QLManager::instance->dataManager()->GetVibration() != on)
            QLManager::instance->dataManager()->ToggleVibration();
        vibration->HeavyImpact(0.0f, "");
        vibration->Selection(0.0f, "");
        vibration->SmartImpact(1.0f, 0.0f, "");
    }
    // The total spans both switch states and the three calls in each, so a single pattern that
    // slips through fails here.
    EXPECT_EQ(haptics.Total(), 0);
}

} // namespace
} // namespace th::test
