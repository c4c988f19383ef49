// The built world through the store: saved on pause and at quit, re-created
// at the next start, buildings before sites; records that cannot be built
// or read are never lost.
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/game/building/ConstructionFixture.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under /tmp with its own Prefs store, so nothing leaks between
// tests. Relaunch opens the same folder again, which leaves the store as the one thing a new scene
// can learn the old world from.
class WorldSaveTest : public ConstructionFixture {
protected:
    void SetUp() override {
        ConstructionFixture::SetUp();
        // mkdtemp replaces the X's in place, so this must be a writable array. Afterwards it holds
        // the folder's real name.
        char pattern[] = "/tmp/th_world_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(Prefs::Open(dir_));
    }
    void TearDown() override {
        // The scene goes while Prefs is still open, and the folder goes after Prefs has closed its
        // files.
        DestroyScene();
        Prefs::Close();
        // With an error_code, remove_all does not throw through the teardown when a file cannot be
        // deleted.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        ConstructionFixture::TearDown();
    }

    // The process ends and the game is launched again on the same data
    // folder: a new scene, the assets loaded afresh, the first frame run.
    void Relaunch() {
        // No Pause or Quit happens here: a test that wants its world back must save first, and
        // without that this acts like a crash.
        DestroyScene();
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir_));
        LoadAssets();
        LoadBuildingAssets();
        BuildWorld();
        Frame();
    }

    // A missing key reads as the text "null", which parses to a JSON null of size 0, so a size
    // check fails plainly. Text that is not JSON throws instead.
    static nlohmann::json Stored(const char* key) { return nlohmann::json::parse(Prefs::GetString(key, "null")); }

    // rfind with position 0 matches at the start of the text alone, so an error that merely
    // mentions the Builder further on is not counted.
    static std::size_t BuilderErrors(const LogCapture& log) {
        std::size_t n = 0;
        for (const LogCapture::Entry& e : log.Entries())
            if (e.level == LogLevel::Error && e.text.rfind("Builder: ", 0) == 0) ++n;
        return n;
    }

    std::string dir_;
};

TEST_F(WorldSaveTest, APauseKeepsTheWorldForTheNextLaunch) {
    BuildWorld();
    Frame();
    ConstructionSite* paid = PlaceSite(*shedType, {2, 0, 6}, 90);
    ConstructionSite* waiting = PlaceSite(*hutType, {-3, 0, 1}, 180);
    // The order of payment matters. The shed takes 3 of the 7 Wood and no Stone; the hut then gets
    // 4 Wood and 5 Stone, so 10 - 4 = 6 and 5 - 5 = 0 remain. Paid first, the hut would have used
    // up the Wood.
    RESManager::Add("Wood", 7);
    RESManager::Add("Stone", 5);
    paid->AddResources();    // the shed is built: 4 Wood left
    waiting->AddResources(); // 4 of 10 Wood, all the Stone: (6, 0) left
    Frame();
    ASSERT_EQ(Alive(data->constructions).size(), 1u);
    ASSERT_EQ(waiting->amounts(), (std::vector<std::int32_t>{6, 0}));
    Builder::Load(Construction::Serializer{"Hut", {8, 1, 8}, {0, 45, 0}}); // a second building, loaded last

    scene().Pause(true);
    const nlohmann::json saved = Stored("CONSTRUCTIONS1");
    ASSERT_EQ(saved.size(), 2u) << saved.dump();
    const struct {
        const char* name;
        glm::vec3 position, rotation;
    } expected[] = {{"Shed", {2, 0, 6}, {0, 90, 0}}, {"Hut", {8, 1, 8}, {0, 45, 0}}};
    // Tolerances are needed because float values are read back from JSON as doubles. The index
    // also checks the order: the shed was finished before the hut was loaded.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(saved[i]["name"], expected[i].name);
        for (int a = 0; a < 3; ++a) {
            const char* axis = a == 0 ? "x" : a == 1 ? "y" : "z";
            EXPECT_NEAR(saved[i]["position"][axis].get<double>(), expected[i].position[a], 1e-4) << i << axis;
            EXPECT_NEAR(saved[i]["rotation"][axis].get<double>(), expected[i].rotation[a], 1e-3) << i << axis;
        }
    }
    const nlohmann::json sites = Stored("CONSTRUCTION_SITES1");
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0]["site"], "HutSite");
    EXPECT_EQ(sites[0]["name"], "Hut");
    // The record holds what is still to be paid, not the price. The paid-off Stone stays as a 0,
    // so each entry keeps its place in the cost list.
    EXPECT_EQ(sites[0]["costs"], nlohmann::json::parse("[6, 0]"));
    // A plain json object sorts its keys and would give "costs" first; ordered_json keeps them as
    // they stand in the text.
    EXPECT_EQ(nlohmann::ordered_json::parse(Prefs::GetString("CONSTRUCTION_SITES1"))[0].begin().key(), "site")
        << "members in declaration order";

    // Built after the pause: lost with a crash, as nothing saved it.
    Builder::Load(Construction::Serializer{"Shed", {-8, 0, -8}, {}});
    Relaunch();

    const std::vector<Construction*> b = Alive(data->constructions);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0]->object().name(), "Shed");
    EXPECT_EQ(b[0]->transform().position(), glm::vec3(2, 0, 6));
    EXPECT_NEAR(b[0]->transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(b[1]->object().name(), "Hut");
    EXPECT_EQ(b[1]->transform().position(), glm::vec3(8, 1, 8));
    EXPECT_NEAR(b[1]->transform().eulerAngles().y, 45, 1e-3);

    const std::vector<ConstructionSite*> s = Alive(data->constructionSites);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->object().name(), "HutSite");
    EXPECT_EQ(s[0]->transform().position(), glm::vec3(-3, 0, 1));
    EXPECT_NEAR(s[0]->transform().eulerAngles().y, 180, 1e-3);
    EXPECT_EQ(s[0]->amounts(), (std::vector<std::int32_t>{6, 0}));
    // Paid amounts are worked out again from the remaining costs: 10 - 6 gives 4/10 and 5 - 0
    // gives 5/5.
    EXPECT_EQ(Texts(*s[0]), (std::vector<std::string>{"4/10", "5/5"}));
    // The two buildings take child places 0 and 1, so the site must be the third child.
    EXPECT_EQ(builder->transform().GetChild(2).object().GetComponent<ConstructionSite>(), s[0])
        << "every building exists before the first site";

    // Exactly the missing amount: a restored site must still accept resources and turn into the
    // third building.
    RESManager::Add("Wood", 6);
    s[0]->AddResources();
    EXPECT_EQ(wood->GetAmount(), 0) << "it needed only the 6 Wood";
    EXPECT_EQ(Alive(data->constructions).size(), 3u);
}

// Quit has to save by itself, as no Pause comes before it. The second half empties the world and
// checks that the old record does not come back.
TEST_F(WorldSaveTest, QuitSavesAfterTheQuittingFlagAndAnEmptyWorldStoresEmptyArrays) {
    BuildWorld();
    Frame();
    Builder::Load(Construction::Serializer{"Hut", {1, 0, 1}, {}});
    scene().Quit();
    EXPECT_EQ(Stored("CONSTRUCTIONS1").size(), 1u);

    Relaunch();
    ASSERT_EQ(Alive(data->constructions).size(), 1u);
    // The object is destroyed through entry 0, so the list can be cleared only after this.
    scene().DestroyImmediate(&data->constructions[0]->object());
    data->constructions.clear(); // trashed
    // The list is now empty while the store still holds one building, so a save on resume would
    // show up as size 0.
    scene().Pause(false);
    EXPECT_EQ(Stored("CONSTRUCTIONS1").size(), 1u) << "a resume writes nothing";
    scene().Pause(true);
    // The raw text is compared because a missing key would also have size 0 through Stored.
    EXPECT_EQ(Prefs::GetString("CONSTRUCTIONS1"), "[]");
    EXPECT_EQ(Prefs::GetString("CONSTRUCTION_SITES1"), "[]");
    Relaunch();
    EXPECT_TRUE(data->constructions.empty());
    EXPECT_EQ(builder->transform().childCount(), 0u);
}

TEST_F(WorldSaveTest, ARecordWhoseTypeIsGoneIsKeptAndWrittenBack) {
    const std::string gone = R"({"name":"Barn","position":{"x":5,"y":0,"z":5},"rotation":{"x":0,"y":90,"z":0}})";
    const std::string goneSite =
        R"({"site":"BarnSite","name":"Barn","position":{"x":1,"y":0,"z":1},"rotation":{"x":0,"y":0,"z":0},"costs":[3]})";
    // The type Hut exists here and just the site template is unknown, so this record fails for
    // another reason than the Barn site.
    const std::string noTemplate =
        R"({"site":"OldHutSite","name":"Hut","position":{"x":2,"y":0,"z":2},"rotation":{"x":0,"y":0,"z":0},"costs":[1,1]})";
    // The unknown type stands first, so the Hut is built only if loading goes on past a failed
    // record.
    Prefs::SetString("CONSTRUCTIONS1",
                     "[" + gone + R"(,{"name":"Hut","position":{"x":0,"y":0,"z":0},"rotation":{"x":0,"y":0,"z":0}}])");
    Prefs::SetString("CONSTRUCTION_SITES1", "[" + goneSite + "," + noTemplate + "]");

    LogCapture log;
    BuildWorld();
    Frame();
    EXPECT_EQ(Alive(data->constructions).size(), 1u) << "the Hut is built";
    EXPECT_TRUE(Alive(data->constructionSites).empty());
    // One error for each record that cannot be built: the Barn, its site and the old hut site.
    EXPECT_EQ(BuilderErrors(log), 3u) << AllText(log);
    EXPECT_TRUE(log.Contains("no building type named \"Barn\"", LogLevel::Error));
    EXPECT_TRUE(log.Contains("no site template named \"OldHutSite\"", LogLevel::Error));

    // Two saves in one run: if kept records were added to the list again at each save, the sizes
    // below would grow.
    scene().Pause(true);
    scene().Pause(false);
    scene().Pause(true);
    EXPECT_EQ(BuilderErrors(log), 3u) << "logged once, not at every save";
    const nlohmann::json b = Stored("CONSTRUCTIONS1");
    ASSERT_EQ(b.size(), 2u) << b.dump();
    // Live buildings are written first and kept records after them, so the stored order Barn, Hut
    // becomes Hut, Barn.
    EXPECT_EQ(b[0]["name"], "Hut");
    EXPECT_EQ(b[1], nlohmann::json::parse(gone)) << "written back as it was";
    // Parsed values are compared, so spacing and key order do not count, but the order of the two
    // records does.
    EXPECT_EQ(Stored("CONSTRUCTION_SITES1"), nlohmann::json::parse("[" + goneSite + "," + noTemplate + "]"));

    // Still there on the launch after, however many saves came between.
    Relaunch();
    scene().Pause(true);
    EXPECT_EQ(Stored("CONSTRUCTIONS1").size(), 2u);
    EXPECT_EQ(Stored("CONSTRUCTION_SITES1").size(), 2u);
}

TEST_F(WorldSaveTest, WithoutABuilderTheStoredWorldIsKeptWhole) {
    const std::string world = R"([{"name":"Hut","position":{"x":1,"y":0,"z":1},"rotation":{"x":0,"y":0,"z":0}}])";
    Prefs::SetString("CONSTRUCTIONS1", world);
    LogCapture log;
    BuildStock(); // a scene with the store but no Builder
    Frame();
    EXPECT_TRUE(log.Contains("DataManager: no Builder in the scene; 1 saved buildings kept in the save but not built",
                             LogLevel::Error))
        << AllText(log);
    // This scene has built nothing, so saving just its live buildings would replace the stored Hut
    // with an empty array.
    scene().Pause(true);
    EXPECT_EQ(Stored("CONSTRUCTIONS1"), nlohmann::json::parse(world));
}

TEST_F(WorldSaveTest, AnUnreadableArrayIsKeptAsideAndNeverOverwritten) {
    // The text breaks off after the key "rotation", so the array as a whole does not parse, even
    // though the name and position before it are complete.
    const std::string broken = R"([{"name":"Hut","position":{"x":1,"y":0,"z":1},"rotation":)";
    Prefs::SetString("CONSTRUCTIONS1", broken);
    Prefs::SetString(
        "CONSTRUCTION_SITES1",
        R"([{"site":"HutSite","name":"Hut","position":{"x":3,"y":0,"z":3},"rotation":{"x":0,"y":0,"z":0},"costs":[2,2]}])");
    LogCapture log;
    BuildWorld();
    Frame();
    EXPECT_TRUE(data->constructions.empty()) << "nothing built from an unreadable array";
    EXPECT_EQ(Alive(data->constructionSites).size(), 1u) << "the sites read on their own";

    // The end of the copy's key is not known here, so it is found by its prefix among all the
    // stored entries.
    std::string aside;
    for (const Prefs::Entry& e : Prefs::All())
        if (e.key.rfind("CONSTRUCTIONS1.unreadable-", 0) == 0) aside = e.key;
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(Prefs::GetString(aside), broken);
    EXPECT_TRUE(log.Contains("Stored value CONSTRUCTIONS1 is unreadable", LogLevel::Error)) << AllText(log);
    EXPECT_TRUE(log.Contains("kept aside as " + aside, LogLevel::Error)) << AllText(log);

    // A new building makes the next save write a readable array under the original key, which must
    // leave the copy alone.
    Builder::Load(Construction::Serializer{"Shed", {4, 0, 4}, {}});
    scene().Pause(true);
    EXPECT_EQ(Stored("CONSTRUCTIONS1").size(), 1u) << "the key holds the world of this launch";
    EXPECT_EQ(Prefs::GetString(aside), broken) << "the unreadable text is never written over";

    Relaunch();
    scene().Pause(true);
    // The second launch reads a valid array, so it must not set aside another copy. The Shed saved
    // above is the one building that returns.
    std::size_t copies = 0;
    for (const Prefs::Entry& e : Prefs::All())
        if (e.key.rfind("CONSTRUCTIONS1.unreadable-", 0) == 0) ++copies;
    EXPECT_EQ(copies, 1u);
    EXPECT_EQ(Prefs::GetString(aside), broken);
    EXPECT_EQ(Alive(data->constructions).size(), 1u);
}

} // namespace
} // namespace th::test
