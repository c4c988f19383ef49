/*
 * Checks the stock's arithmetic, its notifications and how it is stored between runs. Callers name
 * a resource, and the static functions of RESManager find its settings asset and change the count
 * kept there. Creating the manager reads the text under RESOURCES1; pausing or quitting writes it
 * back. Because the counts live in the assets, they outlast a destroyed scene, and a test that
 * needs particular stored text must write it before calling BuildStock.
 */
#include <functional>

#include "engine/storage/Prefs.h"
#include "tests/game/resources/ResourcesFixture.h"

namespace th::test {
namespace {

// Unlike the other resource fixtures this one does not build the stock in SetUp, since some tests
// must prepare the stored text first.
class StockTest : public ResourcesFixture {};

struct StockCase {
    const char* what;
    int start;
    std::function<bool()> op; // returns the operation's result (true for void ones)
    int expected;
    bool result;
};

// Add and Remove do not clamp: 4 plus -6 gives -2, and 2 minus 3 gives -1. Only TryRemove compares
// with what is held, accepting 5 of 5 but refusing 6 of 5 and leaving the 5 untouched.
TEST_F(StockTest, ArithmeticOfAddRemoveAndTryRemove) {
    const StockCase cases[] = {
        {"add", 4,
         [] {
             RESManager::Add("Wood", 3);
             return true;
         },
         7, true},
        {"add a negative amount", 4,
         [] {
             RESManager::Add("Wood", -6);
             return true;
         },
         -2, true},
        {"remove below zero", 2,
         [] {
             RESManager::Remove("Wood", 3);
             return true;
         },
         -1, true},
        {"try to remove the whole count", 5, [] { return RESManager::TryRemove("Wood", 5); }, 0, true},
        {"try to remove more than held", 5, [] { return RESManager::TryRemove("Wood", 6); }, 5, false},
        {"try to remove less", 5, [] { return RESManager::TryRemove("Wood", 2); }, 3, true},
    };
    BuildStock();
    for (const StockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The start value is set for each case, so no result depends on the case before it.
        wood->Set(c.start);
        LogCapture log;
        EXPECT_EQ(c.op(), c.result);
        EXPECT_EQ(wood->GetAmount(), c.expected);
        EXPECT_EQ(stone->GetAmount(), 0);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
    // IsUnlock asks whether the count differs from zero, not whether it is positive.
    wood->Set(-2);
    EXPECT_TRUE(manager->IsUnlock("Wood")) << "a negative count is not zero";
    EXPECT_FALSE(manager->IsUnlock("Stone"));
}

TEST_F(StockTest, UnknownNameLogsTheErrorAndChangesNothing) {
    BuildStock();
    wood->Set(2);
    const std::function<void()> ops[] = {
        [] { RESManager::Add("Gold", 1); },
        [] { RESManager::Remove("Gold", 1); },
        [] { EXPECT_FALSE(RESManager::TryRemove("Gold", 1)); },
        [] { EXPECT_EQ(RESManager::Instantiate("Gold", glm::vec3(0), glm::quat(1, 0, 0, 0), nullptr), nullptr); },
    };
    for (const auto& op : ops) {
        LogCapture log;
        op();
        // This has to be an assertion that stops the test, because the lines below index the first
        // entry.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].text, "Error: Gold no resource with this name exist.");
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    }
    EXPECT_EQ(wood->GetAmount(), 2);
    EXPECT_EQ(stone->GetAmount(), 0);
}

struct Listener {
    std::vector<std::pair<int, int>> calls;
    void OnCount(int a, int b) { calls.emplace_back(a, b); }
};

// Both arguments carry the count after the change: 4 + 3 gives (7, 7), not the old count or the
// amount added.
TEST_F(StockTest, ListenersByReferenceHearTheNewCountTwice) {
    BuildStock();
    wood->Set(4);
    Listener l;
    RESManager::AddListener(&l, &Listener::OnCount);
    RESManager::Add("Wood", 3);
    RESManager::Add("Stone", 1);
    EXPECT_EQ(l.calls, (std::vector<std::pair<int, int>>{{7, 7}, {1, 1}}));
    // Removal takes the same object and method pair that was registered; the Add that follows must
    // leave the recorded calls at two.
    RESManager::RemoveListener(&l, &Listener::OnCount);
    RESManager::Add("Wood", 1);
    EXPECT_EQ(l.calls.size(), 2u);
}

TEST_F(StockTest, InstantiateNamesThePickupAfterItsResource) {
    BuildStock();
    SceneObject* parent = scene().CreateObject("Hand");
    parent->transform().SetPosition({1, 2, 3});
    RES* pickup = RESManager::Instantiate("Stone", parent);
    ASSERT_NE(pickup, nullptr);
    // The name matters beyond display, as a pickup uses its object's name to find the resource to
    // credit on arrival.
    EXPECT_EQ(pickup->object().name(), "Stone");
    EXPECT_EQ(pickup->transform().parent(), &parent->transform());
    EXPECT_EQ(pickup->transform().position(), glm::vec3(1, 2, 3));
    const std::vector<RESSettings*> all = RESManager::GetSettings();
    EXPECT_EQ(all, (std::vector<RESSettings*>{wood, stone, berry}));
}

// The three counts are those expected right after the restore, before anything else changes the
// stock.
struct RestoreCase {
    const char* what;
    const char* stored; // nullptr: nothing stored
    int wood, stone, berry;
    const char* saved; // the text written by the next save
};

// Each case makes a round trip: stored text to counts when the stock is built, then counts to text
// on pause. An unknown name such as Gold is therefore lost at the next save.
TEST_F(StockTest, RestoreMatchesByNameAndSaveWritesCatalogueOrderWithoutZeros) {
    const RestoreCase cases[] = {
        {"nothing stored", nullptr, 0, 0, 0, "[]"},
        {"an empty list", "[]", 0, 0, 0, "[]"},
        {"any order", R"([{"name":"Berry","amount":1},{"name":"Wood","amount":5}])", 5, 0, 1,
         R"([{"name":"Wood","amount":5},{"name":"Berry","amount":1}])"},
        {"unknown names dropped", R"([{"name":"Gold","amount":9},{"name":"Stone","amount":2}])", 0, 2, 0,
         R"([{"name":"Stone","amount":2}])"},
        {"names are case-sensitive", R"([{"name":"wood","amount":9}])", 0, 0, 0, "[]"},
        {"zero omitted, negative kept", R"([{"name":"Wood","amount":0},{"name":"Stone","amount":-2}])", 0, -2, 0,
         R"([{"name":"Stone","amount":-2}])"},
        {"the first record of a name wins", R"([{"name":"Wood","amount":3},{"name":"Wood","amount":8}])", 3, 0, 0,
         R"([{"name":"Wood","amount":3}])"},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The assets are not reloaded between cases, so the 5 wood of "any order" is still held
        // when the next case starts. Its expected 0 shows that a readable list also clears the
        // names it does not mention.
        DestroyScene();
        Prefs::DeleteAll();
        if (c.stored) Prefs::SetString("RESOURCES1", c.stored);
        BuildStock();
        EXPECT_EQ(wood->GetAmount(), c.wood);
        EXPECT_EQ(stone->GetAmount(), c.stone);
        EXPECT_EQ(berry->GetAmount(), c.berry);
        scene().Pause(true);
        // The fallback differs from "[]", so an empty stock passes only if an empty list was
        // really written.
        EXPECT_EQ(Prefs::GetString("RESOURCES1", "<none>"), c.saved);
    }
}

TEST_F(StockTest, SavedOnPauseAndQuitOnly) {
    BuildStock();
    RESManager::Add("Wood", 2);
    EXPECT_FALSE(Prefs::HasKey("RESOURCES1")) << "nothing is saved on each change";
    scene().Pause(false);
    EXPECT_FALSE(Prefs::HasKey("RESOURCES1")) << "resuming saves nothing";
    scene().Pause(true);
    EXPECT_EQ(Prefs::GetString("RESOURCES1"), R"([{"name":"Wood","amount":2}])");
    scene().Pause(false);
    RESManager::Add("Stone", 1);
    // Quitting writes the stock without a pause before it, so the stone added after resuming is
    // included.
    scene().Quit();
    EXPECT_EQ(Prefs::GetString("RESOURCES1"), R"([{"name":"Wood","amount":2},{"name":"Stone","amount":1}])");
}

TEST_F(StockTest, UnreadableStoredStockKeepsTheCountsAndTheTextAside) {
    BuildStock();
    // These 4 wood stay in the asset when the scene is destroyed, giving the later failed restores
    // a count to preserve.
    RESManager::Add("Wood", 4);
    DestroyScene();
    // The three texts fail at different levels: not JSON at all, a list whose amount has the wrong
    // type, and valid JSON that is an object instead of a list.
    for (const char* bad : {"not json", R"([{"name":"Wood","amount":"lots"}])", R"({"name":"Wood"})"}) {
        SCOPED_TRACE(bad);
        Prefs::SetString("RESOURCES1", bad);
        LogCapture log;
        BuildStock();
        EXPECT_GE(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.Contains("RESOURCES1", LogLevel::Error));
        EXPECT_EQ(wood->GetAmount(), 4) << "the stock held in this process is kept";
        bool aside = false;
        // rfind with position 0 matches only at the start of the key. The rest of the key is not
        // fixed here, so all entries are searched for one holding exactly the bad text.
        for (const auto& e : Prefs::All())
            aside = aside || (e.key.rfind("RESOURCES1.unreadable-", 0) == 0 && e.stringValue == bad);
        EXPECT_TRUE(aside) << "the unreadable text is kept aside";
        DestroyScene();
    }
}

} // namespace
} // namespace th::test
