// Every distinct unreadable value a key has held is kept aside, so no later
// save writes over the player's data; the same value is kept only once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

struct Level {
    int number = 0;
    static void Reflect(Fields<Level>& f) { f.Field("number", &Level::number); }
};

class LevelStore : public ADataManager {};

class UnreadableValue : public test::ServicesEnvironment {
protected:
    std::vector<std::string> Aside() {
        std::vector<std::string> out;
        for (const auto& e : Prefs::All()) {
            if (e.key.rfind("SAVE1.unreadable-", 0) == 0)
                out.push_back(e.kind == Prefs::Kind::String ? e.stringValue : std::to_string(e.intValue));
        }
        return out;
    }
};

TEST_F(UnreadableValue, EachDistinctBadValueIsKeptOnce) {
    auto& store = *scene().CreateObject("store")->AddComponent<LevelStore>();
    // What the key holds at each read, and how many copies are aside after it.
    struct Step {
        const char* stored; // nullptr: an int, 7
        std::size_t aside;
    };
    const Step steps[] = {
        {"{\"number\": ", 1}, {"{\"number\": ", 1}, {"[1]", 2}, {"{\"number\": ", 2}, {nullptr, 3}, {"[1]", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stored ? s.stored : "int 7");
        if (s.stored)
            Prefs::SetString("SAVE1", s.stored);
        else
            Prefs::SetInt("SAVE1", 7);
        LogCapture log;
        EXPECT_FALSE(store.GetObject<Level>("SAVE", "{}").has_value());
        EXPECT_TRUE(log.Contains("Stored value SAVE1 is unreadable", LogLevel::Error));
        EXPECT_EQ(Aside().size(), s.aside);
    }
    const std::vector<std::string> kept = Aside();
    EXPECT_NE(std::find(kept.begin(), kept.end(), "{\"number\": "), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), "[1]"), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), "7"), kept.end());
}

} // namespace
} // namespace th
