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
    struct Case {
        void (VibrationManager::*play)(float, std::string_view);
        HapticKind kind;
        const char* line;
    } cases[] = {
        {&VibrationManager::Selection, HapticKind::Selection, "haptics: selection"},
        {&VibrationManager::Success, HapticKind::Success, "haptics: success"},
        {&VibrationManager::Warning, HapticKind::Warning, "haptics: warning"},
        {&VibrationManager::Failure, HapticKind::Failure, "haptics: failure"},
        {&VibrationManager::LightImpact, HapticKind::LightImpact, "haptics: light impact"},
        {&VibrationManager::MediumImpact, HapticKind::MediumImpact, "haptics: medium impact"},
        {&VibrationManager::HeavyImpact, HapticKind::HeavyImpact, "haptics: heavy impact"},
        {&VibrationManager::RigidImpact, HapticKind::RigidImpact, "haptics: rigid impact"},
        {&VibrationManager::SoftImpact, HapticKind::SoftImpact, "haptics: soft impact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int before = haptics.Total();
        (vibration->*c.play)(0.03f, "k");
        (vibration->*c.play)(0.03f, "k");
        EXPECT_EQ(haptics.Total(), before + 1) << "the kind's repeat is dropped, the first of each kind plays";
        EXPECT_EQ(haptics.Count(c.kind), 1);
        EXPECT_EQ(haptics.Last(), c.kind);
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
    config->Vibration = false;
    AddServices();
    Frame();
    for (bool on : {true, false}) {
        if (QLManager::instance->dataManager()->GetVibration() != on)
            QLManager::instance->dataManager()->ToggleVibration();
        vibration->HeavyImpact(0.0f, "");
        vibration->Selection(0.0f, "");
        vibration->SmartImpact(1.0f, 0.0f, "");
    }
    EXPECT_EQ(haptics.Total(), 0);
}

} // namespace
} // namespace th::test
