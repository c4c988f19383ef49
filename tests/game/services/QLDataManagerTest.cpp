/*
 * Checks the player settings and counters that QLDataManager keeps in Prefs, from both sides:
 * through its getters and through the stored keys. The stored names end in the digit 1, so a
 * changed key would lose players' values and fails here. Tests that need a particular stored state
 * write it straight into Prefs and then call the manager, which reads the store at each call
 * rather than a copy of its own.
 */
#include <limits>

#include <gtest/gtest.h>

#include "engine/storage/Prefs.h"
#include "tests/game/services/ServicesLayerFixture.h"

namespace th {
namespace {

class QLDataManagerTest : public test::ServicesLayerTest {
protected:
    // Builds the services on first use and keeps the pointer. The scene owns the manager, so after
    // DestroyScene this pointer is stale and a test has to call AddAllServices itself.
    QLDataManager& Data() {
        if (!data_) data_ = AddAllServices()->dataManager();
        return *data_;
    }

private:
    QLDataManager* data_ = nullptr;
};

TEST_F(QLDataManagerTest, SwitchesAreOnUntilToggledAndStoreOneOrZero) {
    struct Switch {
        const char* storedKey;
        bool (QLDataManager::*get)() const;
        void (QLDataManager::*toggle)();
    };
    // Pointers to members let the three switches run through the same steps, each checked against
    // its own stored key.
    const Switch switches[] = {
        {"VIBRATION1", &QLDataManager::GetVibration, &QLDataManager::ToggleVibration},
        {"SOUNDEFFECT1", &QLDataManager::GetSoundEffect, &QLDataManager::ToggleSoundEffect},
        {"SOUNDMUSIC1", &QLDataManager::GetSoundMusic, &QLDataManager::ToggleSoundMusic},
    };
    QLDataManager& d = Data();
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.storedKey);
        EXPECT_TRUE((d.*s.get)()) << "on for a fresh install";
        EXPECT_FALSE(Prefs::HasKey(s.storedKey)) << "reading stores nothing";
        (d.*s.toggle)();
        // The default of -1 tells a stored 0 from a key that was never written.
        EXPECT_EQ(Prefs::GetInt(s.storedKey, -1), 0);
        EXPECT_FALSE((d.*s.get)());
        (d.*s.toggle)();
        EXPECT_EQ(Prefs::GetInt(s.storedKey, -1), 1);
        EXPECT_TRUE((d.*s.get)());
        // Only exactly 1 reads as on.
        Prefs::SetInt(s.storedKey, 2);
        // A stored 2 counts as off, so the next toggle writes 1. Flipping on "not zero" would have
        // written 0 here.
        EXPECT_FALSE((d.*s.get)());
        (d.*s.toggle)();
        EXPECT_EQ(Prefs::GetInt(s.storedKey, -1), 1);
    }
}

TEST_F(QLDataManagerTest, TheFirstLaunchTimeIsStoredOnceAndTheDifferenceStartsNearZero) {
    QLDataManager& d = Data();
    // Read after the services were created, so the stored time can be slightly earlier. The
    // tolerances of 2 and 5 seconds absorb a slow machine.
    const int now = QLDataManager::GetTimestamp();
    ASSERT_TRUE(Prefs::HasKey("TIMESTAMP1"));
    EXPECT_LE(std::abs(Prefs::GetInt("TIMESTAMP1") - now), 2);
    const int diff = d.GetDiffTimestamp();
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, 5);

    // A launch a day after the first: the stored time stays, the difference grows.
    Prefs::SetInt("TIMESTAMP1", now - 86400);
    // Destroying the scene and adding the services again stands for a relaunch. The reference d is
    // dead from here on, which is why the rest uses next.
    DestroyScene();
    QLDataManager& next = *AddAllServices()->dataManager();
    EXPECT_EQ(Prefs::GetInt("TIMESTAMP1"), now - 86400);
    EXPECT_GE(next.GetDiffTimestamp(), 86400);
    EXPECT_LE(next.GetDiffTimestamp(), 86400 + 5);

    Prefs::DeleteKey("TIMESTAMP1");
    // With 0 in place of the stored time the difference is the whole current timestamp, which is
    // at least now.
    EXPECT_GE(next.GetDiffTimestamp(), now) << "an absent time reads as 0";
}

TEST_F(QLDataManagerTest, StoredValuesAndTheirDefaults) {
    QLDataManager& d = Data();
    // "EN" is only a default: HasLanguage stays false until a language is set, so callers can tell
    // a choice from the fallback.
    EXPECT_EQ(d.GetLanguage(), "EN");
    EXPECT_FALSE(d.HasLanguage());
    d.SetLanguage("FR");
    EXPECT_TRUE(d.HasLanguage());
    EXPECT_EQ(Prefs::GetString("LANGUAGE1"), "FR");

    EXPECT_EQ(d.GetAdvertisingId(), "");
    d.SetAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_EQ(Prefs::GetString("ADVERTISING_ID1"), "38400000-8cf0-11bd-b23e-10b96e40000d");

    EXPECT_TRUE(d.GetGdprAnalytics());
    d.SetGdprAnalytics(false);
    EXPECT_FALSE(d.GetGdprAnalytics());
    EXPECT_EQ(Prefs::GetInt("GDPR_ANALYTICS1", -1), 0);

    EXPECT_EQ(d.GetInterstitialsNb(), 0);
    d.IncrementInterstitialsNb();
    d.IncrementInterstitialsNb();
    EXPECT_EQ(Prefs::GetInt("INTERSTITIALS_NB1"), 2);
    d.IncrementRewardedsNb();
    EXPECT_EQ(d.GetRewardedsNb(), 1);
}

TEST_F(QLDataManagerTest, LifetimeAdCountersStopAtTheTopInsteadOfWrapping) {
    QLDataManager& d = Data();
    // One more than this value overflows a signed int, which is undefined behaviour, so the
    // increment has to stop before adding.
    constexpr int kTop = std::numeric_limits<int>::max();
    Prefs::SetInt("INTERSTITIALS_NB1", kTop);
    Prefs::SetInt("REWARDEDS_NB1", kTop);
    d.IncrementInterstitialsNb();
    d.IncrementRewardedsNb();
    EXPECT_EQ(d.GetInterstitialsNb(), kTop);
    EXPECT_EQ(d.GetRewardedsNb(), kTop);
}

} // namespace
} // namespace th
