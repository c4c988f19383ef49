// Bad stored data and extreme values never crash, truncate or wrap: the
// reader reports what was wrong and the player keeps what they had.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "game/persistence/JSONVector3.h"
#include "game/persistence/JsonUtilityArray.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// A record with a nested vector, so that an error path can have more than one step, such as at/y.
struct Item {
    std::string name;
    int amount = 0;
    JSONVector3 at;
    // The names given here are the JSON member names and also the steps of a reported path. In "at
    // at/y" the first "at" belongs to the message and "at/y" is the path.
    static void Reflect(Fields<Item>& f) {
        f.Field("name", &Item::name).Field("amount", &Item::amount).Field("at", &Item::at);
    }
};

class Store : public ADataManager {};

class StoredDataHardeningTest : public test::ServicesEnvironment {
protected:
    // Each call adds another object to the same scene. The stored values are shared through Prefs,
    // not held per store.
    Store& Make() { return *scene().CreateObject("store")->AddComponent<Store>(); }
    DataManager& Data() { return *scene().CreateObject("DataManager")->AddComponent<DataManager>(); }
    // Counts the copies put aside for one key. Searching backwards from position 0 can match only
    // at the start, so this is a prefix test, and the key itself is not counted.
    static int AsideCount(const std::string& key) {
        int n = 0;
        for (const auto& e : Prefs::All())
            n += e.key.rfind(key + ".unreadable-", 0) == 0 ? 1 : 0;
        return n;
    }
};

// Numbers too large for any type used to escape the reader as an exception.
TEST_F(StoredDataHardeningTest, ANumberOutOfRangeIsReportedWithItsPathAndKeptAside) {
    struct Case {
        const char* what;
        const char* stored;
        bool array;
        const char* path; // as the error names it
        const char* problem = "number overflow";
    };
    // Array elements are counted from 0, so [1] is the second record. A bare number has no member
    // to name and is reported as (root). The last case, 3.5e38, lies just above the largest float,
    // about 3.4e38, so it parses as a double and fails only when narrowed.
    const std::vector<Case> cases = {
        {"a member of a record", R"({"name":"Wood","amount":1e400})", false, "at amount"},
        {"a nested member", R"({"name":"Wood","at":{"x":0,"y":-1e400,"z":0}})", false, "at at/y"},
        {"inside an array", R"([{"name":"a"},{"name":"b","at":{"x":1e999}}])", true, "at [1]/at/x"},
        {"the whole value", "1e400", false, "at (root)"},
        // A double, but no float: it would read as infinity.
        {"beyond a float", R"([{"name":"a","at":{"x":0,"y":0,"z":3.5e38}}])", true, "at [0]/at/z",
         "out of the range of a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the copy kept aside by the previous case; otherwise the count below would grow
        // from case to case instead of being 1.
        Prefs::DeleteAll();
        Store& s = Make();
        // The value is written under ITEMS1 but read as ITEMS: the data manager adds the suffix to
        // the key, and its messages show the full key.
        Prefs::SetString("ITEMS1", c.stored);
        LogCapture log;
        if (c.array)
            EXPECT_FALSE(s.GetArray<Item>("ITEMS", "[]").has_value());
        else
            EXPECT_FALSE(s.GetObject<Item>("ITEMS", "{}").has_value());
        // Stops here when nothing was logged, because back() on an empty list is undefined.
        ASSERT_FALSE(log.Entries().empty());
        const std::string& text = log.Entries().back().text;
        EXPECT_TRUE(log.Contains("Stored value ITEMS1 is unreadable", LogLevel::Error)) << text;
        EXPECT_TRUE(log.Contains(c.path, LogLevel::Error)) << text;
        EXPECT_TRUE(log.Contains(c.problem, LogLevel::Error)) << text;
        // Keeping a copy aside does not move the value: the text under the original key must stay
        // exactly as it was.
        EXPECT_EQ(Prefs::GetString("ITEMS1"), c.stored);
        EXPECT_EQ(AsideCount("ITEMS1"), 1);
    }
}

// A record nested deeper than any the game writes would overflow the stack of
// the parser's tree and of every walk over it.
TEST_F(StoredDataHardeningTest, DeepNestingIsUnreadableNotAStackOverflow) {
    // The brackets balance, so this is valid JSON, and only its depth can be the reason for
    // refusing it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    Store& s = Make();
    Prefs::SetString("ITEMS1", deep);
    LogCapture log;
    EXPECT_FALSE(s.GetArray<Item>("ITEMS", "[]").has_value());
    EXPECT_TRUE(log.Contains("Stored value ITEMS1 is unreadable", LogLevel::Error));
    EXPECT_TRUE(log.Contains("levels deep", LogLevel::Error));
    EXPECT_EQ(AsideCount("ITEMS1"), 1);
    // The same limit must hold when the array reader is called directly, without a data manager
    // around it.
    EXPECT_FALSE(JsonUtilityArray<Item>::FromJson(deep).has_value());
}

TEST_F(StoredDataHardeningTest, ANonFiniteValueIsRefusedAndThePreviousOneKept) {
    DataManager& d = Data();
    // The good value that each refused save below must leave in place.
    d.SavePosPlayer({3, 0.5f, -2});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        glm::vec3 pos;
        const char* member;
    };
    // One bad coordinate per case, so the member named in the error is unambiguous. In the second
    // case x and y are fine, yet they must not be stored either: a position is saved whole or not
    // at all.
    for (const Case& c : std::vector<Case>{{"NaN in x", {nan, 0, 0}, "x"}, {"infinity in z", {1, 2, -inf}, "z"}}) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        d.SavePosPlayer(c.pos);
        EXPECT_TRUE(log.Contains("POSCHARACTER1", LogLevel::Error));
        EXPECT_TRUE(log.Contains(std::string("not a finite number at ") + c.member, LogLevel::Error))
            << (log.Entries().empty() ? "" : log.Entries().back().text);
        // The stored text is compared as well as the value read back, so a partial write would
        // show. 3, 0.5 and -2 are exact in binary, which is why plain equality works.
        EXPECT_EQ(Prefs::GetString("POSCHARACTER1"), R"({"x":3.0,"y":0.5,"z":-2.0})");
        EXPECT_EQ(d.GetPosPlayer(), glm::vec3(3, 0.5f, -2));
    }

    // A plain float is held to the same rule.
    Store& s = Make();
    s.SetFloat("VOLUME", 0.5f);
    LogCapture log;
    s.SetFloat("VOLUME", nan);
    EXPECT_TRUE(log.Contains("VOLUME1", LogLevel::Error));
    EXPECT_FLOAT_EQ(Prefs::GetFloat("VOLUME1"), 0.5f);
}

TEST_F(StoredDataHardeningTest, CountersStopAtTheTopInsteadOfWrapping) {
    // One more than INT_MAX would overflow a signed int, which is undefined in C++, so the counter
    // has to stop before adding.
    Prefs::SetInt("LEVEL1", INT_MAX);
    DataManager& d = Data();
    EXPECT_EQ(d.NextLevel(), INT_MAX);
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), INT_MAX);
    // The bottom end: subtracting from INT_MIN would overflow too, and the result is raised to
    // level 1. The same manager sees the new number, so it goes by the stored value.
    Prefs::SetInt("LEVEL1", INT_MIN);
    EXPECT_EQ(d.PrevLevel(), 1);

    // Set before the services are created, so that any counting done during start-up already
    // begins at the top.
    Prefs::SetInt("QL_PLAYER_LAUNCH_COUNT", INT_MAX);
    Prefs::SetInt("QL_PLAYER_GAME_COUNT", INT_MAX);
    QLManager* m = AddServices();
    EXPECT_EQ(m->GetPlayerLaunchCount(), INT_MAX);
    m->OnGameStarted(1);
    EXPECT_EQ(Prefs::GetInt("QL_PLAYER_GAME_COUNT"), INT_MAX);
}

TEST_F(StoredDataHardeningTest, AdConsentIsNotGrantedUntilThePlayerAnswers) {
    config->AndroidInterstitial = "inter-unit";
    // Without any data manager the mediation hears "no consent" too.
    {
        // Consent starts as true, so the false expected below must have been passed on by the
        // start-up and cannot be the network's initial state.
        network->SetHasUserConsent(true);
        // Awake is held back until the whole tree stands, because qlConfig is assigned only after
        // AddComponent has returned.
        scene().BeginDeferAwake();
        SceneObject* root = scene().CreateObject("QLManager");
        root->AddComponent<QLManager>()->qlConfig = config.get();
        scene().CreateObject("Ads", root)->AddComponent<AdsManager>();
        scene().EndDeferAwake();
        Frames(3);
        ASSERT_TRUE(network->IsInitialized());
        EXPECT_FALSE(network->consent());
        DestroyScene();
    }
    // The second half needs a network that is not yet initialised. Replacing the old one leaves
    // the platform pointer stale, so it is set again at once.
    network = std::make_unique<StandInAdNetwork>();
    AdNetwork::SetPlatform(network.get());
    network->SetHasUserConsent(true);
    QLManager* m = AddServices();
    Frames(3);
    ASSERT_TRUE(network->IsInitialized());
    EXPECT_FALSE(m->dataManager()->GetGdprAds());
    EXPECT_FALSE(network->consent());
    EXPECT_FALSE(Prefs::HasKey("GDPR_ADS1")) << "asking stores nothing";

    m->dataManager()->SetGdprAds(true);
    EXPECT_TRUE(m->dataManager()->GetGdprAds());
}

} // namespace
} // namespace th
