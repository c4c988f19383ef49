/*
 * Checks how typed values, records and arrays reach the preference store and come back. Most tests
 * write through one side, a Store component or Prefs itself, and read through the other, which
 * fixes the composed key names and the JSON text as well as the values. Reads of records return an
 * optional: an absent key gives the caller's default text, while stored data that can't be read
 * gives nothing, logs an error and leaves a copy under a separate key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "game/persistence/JSONVector3.h"
#include "game/persistence/JsonUtilityArray.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// A record as the game stores them: members in declaration order, nested
// records and arrays.
struct Stock {
    std::string name;
    int amount = 0;
    JSONVector3 at;
    std::vector<int> tags;
    // The order of these calls is the order of the members in the stored text, which the
    // round-trip test compares character by character.
    static void Reflect(Fields<Stock>& f) {
        f.Field("name", &Stock::name).Field("amount", &Stock::amount);
        f.Field("at", &Stock::at).Field("tags", &Stock::tags);
    }
    bool operator==(const Stock&) const = default;
};
// Exact comparison is enough here: the values used, such as 2.5 and -3, have exact float forms and
// survive the trip through text.
bool operator==(const JSONVector3& a, const JSONVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Lets a test choose the prefix and version that go into every key.
class Store : public ADataManager {
public:
    Store(std::string prefix, int version) : ADataManager(std::move(prefix), version) {}
};

class KeyValueStoreTest : public test::ServicesEnvironment {
protected:
    // Adds another component each time and leaves the earlier ones in place. All of them write to
    // the one preference store, so only the composed keys keep their data apart.
    Store& Make(std::string prefix = "", int version = 1) {
        return *scene().CreateObject("store")->AddComponent<Store>(std::move(prefix), version);
    }
    static std::vector<std::string> Keys() {
        std::vector<std::string> out;
        for (const auto& e : Prefs::All())
            out.push_back(e.key);
        return out;
    }
};

TEST_F(KeyValueStoreTest, KeysAreComposedOfPrefixKeyAndVersion) {
    Store& v1 = Make();
    v1.SetInt("LEVEL", 3);
    EXPECT_EQ(v1.GetKey("LEVEL"), "LEVEL1");
    EXPECT_EQ(Prefs::GetInt("LEVEL1"), 3);
    EXPECT_TRUE(v1.HasKey("LEVEL"));

    // Another version or prefix does not see it, and it stays stored.
    Store& v2 = Make("", 2);
    EXPECT_FALSE(v2.HasKey("LEVEL"));
    // The default -1 differs from the stored 3, so the result shows which of the two was returned.
    EXPECT_EQ(v2.GetInt("LEVEL", -1), -1);
    Store& prefixed = Make("QL_", 1);
    EXPECT_EQ(prefixed.GetKey("LEVEL"), "QL_LEVEL1");
    EXPECT_FALSE(prefixed.HasKey("LEVEL"));
    EXPECT_EQ(v1.GetInt("LEVEL", -1), 3);

    v1.DeleteKey("LEVEL");
    EXPECT_FALSE(Prefs::HasKey("LEVEL1"));
}

TEST_F(KeyValueStoreTest, TypedValuesAndBools) {
    Store& s = Make();
    s.SetFloat("F", 0.5f);
    s.SetString("S", "text");
    EXPECT_FLOAT_EQ(s.GetFloat("F", 0), 0.5f);
    EXPECT_EQ(s.GetString("S", "default"), "text");
    EXPECT_EQ(s.GetString("absent", "default"), "default");

    struct Case {
        const char* what;
        int stored; // -1: absent
        bool defaultValue;
        bool expected;
    };
    // The default applies only to an absent key. Once something is stored, 1 alone reads as true,
    // so a stored 2 gives false even with a default of true.
    for (const Case& c : std::vector<Case>{{"absent, default true", -1, true, true},
                                           {"absent, default false", -1, false, false},
                                           {"stored 1", 1, false, true},
                                           {"stored 0", 0, true, false},
                                           {"stored 2 is not true", 2, true, false}}) {
        // B1 is the key B with an empty prefix and version 1. Clearing it keeps one case's value
        // out of the next.
        Prefs::DeleteKey("B1");
        if (c.stored >= 0) Prefs::SetInt("B1", c.stored);
        EXPECT_EQ(s.GetBool("B", c.defaultValue), c.expected) << c.what;
    }
    s.SetBool("B", true);
    EXPECT_EQ(Prefs::GetInt("B1"), 1);
    s.SetBool("B", false);
    EXPECT_EQ(Prefs::GetInt("B1"), 0);
}

TEST_F(KeyValueStoreTest, RecordsAndArraysRoundTripAsJsonInDeclarationOrder) {
    Store& s = Make();
    const Stock wood{"Wood", 12, {1, 2.5f, -3}, {4, 5}};
    s.SetObject("ONE", wood);
    // Floats keep a fraction even when whole (1 is written as 1.0), while the integer 12 has none.
    EXPECT_EQ(Prefs::GetString("ONE1"), R"({"name":"Wood","amount":12,"at":{"x":1.0,"y":2.5,"z":-3.0},"tags":[4,5]})");
    EXPECT_EQ(s.GetObject<Stock>("ONE", "{}"), wood);

    const std::vector<Stock> both{wood, {"Stone", 3, {}, {}}};
    s.SetArray("ALL", both);
    EXPECT_EQ(s.GetArray<Stock>("ALL", "[]"), both);

    // Absent: the default text; an empty array is stored as "[]".
    const auto none = s.GetArray<Stock>("NONE", "[]");
    // Checks presence before content, because an empty array and an unreadable one mean different
    // things: the first is a value, the second is no value at all.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    s.SetArray("EMPTY", std::vector<Stock>{});
    EXPECT_EQ(Prefs::GetString("EMPTY1"), "[]");

    // Any JSON number reads, whole floats and integers alike.
    Prefs::SetString("NUM1", R"({"name":"n","amount":4.0,"at":{"x":1,"y":2,"z":3e0}})");
    const auto n = s.GetObject<Stock>("NUM", "{}");
    // The text has no tags member and still reads, so a record stored without a member is
    // accepted.
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->amount, 4);
    EXPECT_EQ(n->at.z, 3.0f);
}

TEST_F(KeyValueStoreTest, AnUnreadableRecordIsReportedAndKeptAside) {
    struct Case {
        const char* what;
        const char* stored;
        const char* problem; // a fragment of the logged error
    };
    // The first text fails to parse. The others are valid JSON of the wrong shape, and their
    // errors name the member by its path, such as at/x for x inside at.
    const std::vector<Case> cases = {
        {"not JSON", "{\"name\": \"Wood\", amount: 3", "parse error"},
        {"an array for a record", "[1, 2]", "expected an object"},
        {"a member of the wrong type", R"({"name":"Wood","amount":"many"})", "amount: expected an integer"},
        {"a nested member of the wrong type", R"({"at":{"x":"far","y":0,"z":0}})", "at/x: expected a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy set aside by the previous case, which would otherwise be counted again
        // below.
        Prefs::DeleteAll();
        Store& s = Make();
        Prefs::SetString("STOCK1", c.stored);
        LogCapture log;
        const auto got = s.GetObject<Stock>("STOCK", R"({"name":"default"})");
        EXPECT_FALSE(got.has_value()) << "the default must not stand in for a stored value";
        EXPECT_TRUE(log.Contains("STOCK1", LogLevel::Error));
        EXPECT_TRUE(log.Contains(c.problem, LogLevel::Error)) << log.Entries().front().text;

        // The stored text is untouched and a copy is kept aside, once.
        EXPECT_EQ(Prefs::GetString("STOCK1"), c.stored);
        // A second read of the same damaged text must not add a second copy; the count of one
        // below depends on it.
        EXPECT_FALSE(s.GetObject<Stock>("STOCK", "{}").has_value());
        std::vector<std::string> aside;
        for (const auto& e : Prefs::All()) {
            // Finding the prefix at position 0 is a starts-with test. The rest of the key is left
            // open.
            if (e.key.rfind("STOCK1.unreadable-", 0) == 0) aside.push_back(e.stringValue);
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0], c.stored);
        // Writing the key anew (the next save) loses nothing.
        s.SetObject("STOCK", Stock{"Fresh", 1, {}, {}});
        EXPECT_EQ(s.GetObject<Stock>("STOCK", "{}")->name, "Fresh");
        // The two entries are the rewritten STOCK1 and the copy of the damaged text.
        EXPECT_EQ(Prefs::All().size(), 2u);
    }
}

TEST_F(KeyValueStoreTest, ANumberWhereARecordBelongsIsKeptAsItWas) {
    Store& s = Make();
    Prefs::SetInt("STOCK1", 42);
    LogCapture log;
    EXPECT_FALSE(s.GetArray<Stock>("STOCK", "[]").has_value());
    EXPECT_TRUE(log.Contains("STOCK1 is unreadable (a number where JSON text belongs)", LogLevel::Error));
    const auto all = Prefs::All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].key.rfind("STOCK1.unreadable-", 0), 0u);
    // The copy keeps the kind of the original entry: 42 stays an integer and isn't turned into
    // text.
    EXPECT_EQ(all[1].kind, Prefs::Kind::Int);
    EXPECT_EQ(all[1].intValue, 42);
}

TEST_F(KeyValueStoreTest, DeleteAllOnlyWhenForcedAndThenEverything) {
    Store& s = Make();
    s.SetInt("LEVEL", 2);
    Prefs::SetInt("QL_PLAYER_LAUNCH_COUNT", 4);
    Make("other", 7).SetString("X", "y");
    s.DeleteAll(false);
    // The three keys are LEVEL1, the launch count written directly, and otherX7 from the second
    // store.
    EXPECT_EQ(Keys().size(), 3u);
    // A forced delete isn't limited to the store's own prefix and version; the other store's key
    // and the directly written one go too.
    s.DeleteAll(true);
    EXPECT_TRUE(Keys().empty());
}

TEST(JsonUtilityArray, BareArraysOfRecords) {
    const std::vector<JSONVector3> two{{1, 2, 3}, {-4, 0.5f, 6}};
    const std::string text = JsonUtilityArray<JSONVector3>::ToJson(two);
    EXPECT_EQ(text, R"([{"x":1.0,"y":2.0,"z":3.0},{"x":-4.0,"y":0.5,"z":6.0}])");
    const auto back = JsonUtilityArray<JSONVector3>::FromJson(text);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[1].ToV3(), glm::vec3(-4, 0.5f, 6));
    EXPECT_EQ(JsonUtilityArray<JSONVector3>::ToJson({}), "[]");

    LogCapture log;
    EXPECT_FALSE(JsonUtilityArray<JSONVector3>::FromJson("[{\"x\":1}").has_value());
    EXPECT_FALSE(JsonUtilityArray<JSONVector3>::FromJson("{\"x\":1}").has_value());
    // One error per failed read: the first text lacks its closing bracket, the second is an object
    // where an array belongs.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

} // namespace
} // namespace th
