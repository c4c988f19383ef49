/*
 * Checks how DataManager maps player data onto Prefs: level, name, selected and unlocked
 * characters, and position. Tests write through one side and read through the other, so the key
 * names and the stored format are checked along with the values. The keys seen here end in 1, as
 * in LEVEL1.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

class DataManagerTest : public test::ServicesEnvironment {
protected:
    // Creates the component on first use and returns the same one afterwards.
    DataManager& Data() {
        if (!data_) data_ = scene().CreateObject("DataManager")->AddComponent<DataManager>();
        return *data_;
    }

private:
    // Lives on an object in the scene; this pointer is just a shortcut to it.
    DataManager* data_ = nullptr;
};

TEST_F(DataManagerTest, AFreshInstallHasTheDefaultsAndRegisters) {
    DataManager& d = Data();
    // Data() has already created the component, and creating it is enough to register it.
    EXPECT_EQ(QLBehaviour::DATAMANAGER.Get(), &d);
    EXPECT_EQ(d.GetLevel(), 1);
    EXPECT_EQ(d.GetPseudo(), "Player");
    EXPECT_EQ(d.GetNumCharacter(), -1);
    EXPECT_EQ(d.GetPosPlayer(), glm::vec3(0, 2.1f, 0));
    EXPECT_TRUE(Prefs::All().empty()) << "reading defaults writes nothing";
}

TEST_F(DataManagerTest, LevelGoesUpAndDownButNeverBelowOne) {
    struct Case {
        int stored; // 0: nothing stored
        bool next;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{0, true, 2}, {1, false, 1}, {5, false, 4}, {0, false, 1}, {9, true, 10}}) {
        // The DataManager survives from case to case while its keys are wiped beneath it, so the
        // results hold only if it reads Prefs afresh.
        Prefs::DeleteAll();
        // With 0 the key stays absent and the default level 1 applies: next gives 2, prev stays at
        // 1.
        if (c.stored) Prefs::SetInt("LEVEL1", c.stored);
        const int got = c.next ? Data().NextLevel() : Data().PrevLevel();
        EXPECT_EQ(got, c.expected) << c.stored << (c.next ? " next" : " prev");
        EXPECT_EQ(Prefs::GetInt("LEVEL1"), c.expected);
        EXPECT_EQ(Data().GetLevel(), c.expected);
    }
}

TEST_F(DataManagerTest, NameAndCharacters) {
    DataManager& d = Data();
    d.SetPseudo("Ada");
    EXPECT_EQ(Prefs::GetString("PSEUDO1"), "Ada");
    EXPECT_EQ(d.GetPseudo(), "Ada");

    EXPECT_TRUE(d.IsUnlockNumCharacter(0));
    EXPECT_EQ(Prefs::GetInt("NUMCHARACTER01"), 1) << "asking stores the mark of character 0";
    EXPECT_FALSE(d.IsUnlockNumCharacter(12));

    // The mark of character 12 and the selected character never collide.
    d.SetNumCharacter(3);
    d.UnlockNumCharacter(12);
    // The character's number comes before the final 1: 12 gives NUMCHARACTER121, while the
    // selected character uses NUMCHARACTER1.
    EXPECT_EQ(Prefs::GetInt("NUMCHARACTER121"), 1);
    EXPECT_EQ(Prefs::GetInt("NUMCHARACTER1"), 3);
    EXPECT_EQ(d.GetNumCharacter(), 3);
    EXPECT_TRUE(d.IsUnlockNumCharacter(12));
}

TEST_F(DataManagerTest, PlayerPosition) {
    DataManager& d = Data();
    d.SavePosPlayer({3, 0.5f, -2});
    // Pins the stored text itself, whole numbers with their decimal included.
    EXPECT_EQ(Prefs::GetString("POSCHARACTER1"), R"({"x":3.0,"y":0.5,"z":-2.0})");
    EXPECT_EQ(d.GetPosPlayer(), glm::vec3(3, 0.5f, -2));

    // A damaged position is reported, not swapped for the default.
    Prefs::SetString("POSCHARACTER1", R"({"x":3,"y":"high","z":0})");
    LogCapture log;
    // One bad field spoils the whole position, although x and z are readable.
    EXPECT_EQ(d.GetPosPlayer(), std::nullopt);
    EXPECT_TRUE(log.Contains("POSCHARACTER1", LogLevel::Error));
}

} // namespace
} // namespace th
