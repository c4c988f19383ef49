// The asset loaders: what they load from a folder of their own, the log line
// each writes (only under the resource-loading category alone), the deferred
// release, and the map loader's choice of map per level.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Assets.h"
#include "engine/storage/Prefs.h"
#include "game/persistence/JSONVector3.h"
#include "game/resources/RESSettings.h"
#include "game/util/ResourcesManagerOld.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "[Varnic - Ressource Loader] ";

// Gives each test a freshly written asset folder and a loader in the scene, with resource logging
// switched on. Tests that need another log category change config->activeLogs themselves.
class ResourcesLoaderTest : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // folders; remove_all then clears what an earlier run with the same id may have left.
        root_ = fs::temp_directory_path() / ("th-loaders-" + std::to_string(static_cast<long>(::getpid())));
        fs::remove_all(root_);
        for (int i = 0; i < 12; ++i)
            Write("Effects/Clip" + std::to_string(i) + ".json", R"({"type": "RESSettings"})");
        // Level3 is left out on purpose: it is the gap that the series test runs into.
        for (int i : {1, 2, 4})
            Write("Levels/Level" + std::to_string(i) + ".json", R"({"type": "RESSettings"})");
        Write("records/Spawn.json", R"({"x": 1.5, "y": 2, "z": -3})");
        // Cut off after the first field, so the file exists but does not parse.
        Write("records/Broken.json", R"({"x": 1.5,)");
        Assets::SetRoot(root_.string());
        config->activeLogs = QLLogCategories::Resources;
        AddServices();
        loader = scene().CreateObject("Loader")->AddComponent<ResourcesManager>();
    }
    void TearDown() override {
        // The services go down while the folder still exists. The asset root is static and would
        // carry over into later tests of this process, so it is set back before the folder is
        // deleted.
        ServicesEnvironment::TearDown();
        Assets::SetRoot(TH_ASSETS_DIR);
        fs::remove_all(root_);
    }
    // Creates the parent folders first, since ofstream does not. The temporary stream closes at
    // the end of its statement, so the file is complete on return.
    void Write(const std::string& file, const std::string& text) {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file) << text;
    }
    // Keeps only the lines that start with the loader's prefix, in the order logged, so messages
    // from elsewhere do not upset the exact comparisons.
    static std::vector<std::string> LoaderLines(const LogCapture& log) {
        std::vector<std::string> out;
        for (const auto& e : log.Entries())
            if (e.text.starts_with(kPrefix)) out.push_back(e.text);
        return out;
    }

    fs::path root_;
    ResourcesManager* loader = nullptr;
};

TEST_F(ResourcesLoaderTest, AFolderLoadsKeyedByNameAndLogsItsCount) {
    LogCapture log;
    const auto clips = loader->LoadDictionary<RESSettings>("Effects");
    EXPECT_EQ(clips.size(), 12u);
    // An ASSERT, because at() below would throw on a missing key.
    ASSERT_TRUE(clips.count("Clip7"));
    EXPECT_EQ(clips.at("Clip7")->name(), "Clip7");
    EXPECT_EQ(LoaderLines(log), std::vector<std::string>{std::string(kPrefix) + "[Effects] : 12 RESSettings load !"});
}

TEST_F(ResourcesLoaderTest, ASeriesStopsAtItsFirstGap) {
    LogCapture log;
    // From 1 it finds Level1 and Level2, misses Level3 and stops, so Level4 is not reached. From 4
    // it finds one and stops at 5.
    const auto levels = loader->LoadIterator<RESSettings>("Levels/Level", 1);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0]->name(), "Level1");
    EXPECT_EQ(levels[1]->name(), "Level2");
    EXPECT_EQ(loader->LoadIterator<RESSettings>("Levels/Level", 4).size(), 1u);
    EXPECT_TRUE(loader->LoadIterator<RESSettings>("Levels/Level", 0).empty()) << "no Level0: nothing";
    EXPECT_EQ(LoaderLines(log),
              (std::vector<std::string>{std::string(kPrefix) + "[Levels/Level] : 2 RESSettings load !",
                                        std::string(kPrefix) + "[Levels/Level] : 1 RESSettings load !",
                                        std::string(kPrefix) + "[Levels/Level] : 0 RESSettings load !"}));
}

TEST_F(ResourcesLoaderTest, JsonRecordsReadFromTextAssets) {
    LogCapture log;
    // Asset paths carry no extension: this reads records/Spawn.json.
    const auto spawn = loader->LoadJson<JSONVector3>("records/Spawn");
    ASSERT_TRUE(spawn.has_value());
    EXPECT_EQ(spawn->ToV3(), glm::vec3(1.5f, 2, -3));

    EXPECT_FALSE(loader->LoadJson<JSONVector3>("records/Missing").has_value());
    EXPECT_EQ(LoaderLines(log), std::vector<std::string>{std::string(kPrefix) + "[JSON]: records/Missing not found !"});

    // Malformed text: none, and an error naming the asset whatever the log categories.
    config->activeLogs = QLLogCategories::None;
    log.Clear();
    EXPECT_FALSE(loader->LoadJson<JSONVector3>("records/Broken").has_value());
    EXPECT_TRUE(log.Contains("records/Broken", LogLevel::Error));
}

TEST_F(ResourcesLoaderTest, OnlyTheResourceCategoryAloneWritesTheLoaderLines) {
    struct Case {
        int activeLogs;
        bool logged;
    };
    // 3 is resources and requests together: an equality test, not a mask.
    for (const Case c : {Case{1, true}, Case{3, false}, Case{5, false}, Case{2, false}, Case{0, false}}) {
        SCOPED_TRACE(c.activeLogs);
        // 5 is 4 + 1, so like 3 it contains the resource bit and must still log nothing.
        config->activeLogs = static_cast<QLLogCategories>(c.activeLogs);
        LogCapture log;
        // Each of the two calls writes one line when logging is on, the count and the missing
        // record, hence the 2 expected below.
        loader->LoadDictionary<RESSettings>("Effects");
        loader->LoadJson<JSONVector3>("records/Missing");
        EXPECT_EQ(LoaderLines(log).size(), c.logged ? 2u : 0u);
    }
}

TEST_F(ResourcesLoaderTest, ReleaseRequestsInOneFrameGiveOneReleaseAtTheNextFrame) {
    // Lets work left pending by the set-up run first, so it cannot be counted as a release of this
    // test.
    Frame();
    // The counter is static and may not start at zero here, so the checks compare against this
    // value.
    const auto before = Assets::unusedReleaseCount();
    loader->UnloadUnusedAssets();
    loader->UnloadUnusedAssets();
    loader->UnloadUnusedAssets();
    EXPECT_EQ(Assets::unusedReleaseCount(), before) << "not inside the call";
    Frame();
    EXPECT_EQ(Assets::unusedReleaseCount(), before + 1);
    // Further frames must not release again: the request is used up by the first one.
    Frames(3);
    EXPECT_EQ(Assets::unusedReleaseCount(), before + 1);
    EXPECT_FALSE(loader->needUnload());
}

// The map loader over the game's own map templates.
class MapChoiceTest : public test::ServicesEnvironment {
protected:
    // Saves the level, then builds a loader with the given settings. Awake is held back until both
    // fields are set; otherwise it would run inside AddComponent and see their defaults.
    ResourcesManagerOld* MakeLoader(int level, int numberMaps = 5, int ignoreFirst = 2) {
        Prefs::SetInt("LEVEL1", level);
        scene().BeginDeferAwake();
        // Created on the first call and shared by later loaders of the same test.
        if (!data_) data_ = scene().CreateObject("DataManager")->AddComponent<DataManager>();
        auto* m = scene().CreateObject("Maps")->AddComponent<ResourcesManagerOld>();
        m->numberMaps = numberMaps;
        m->ignoreFirstMapRandom = ignoreFirst;
        scene().EndDeferAwake();
        return m;
    }
    DataManager* data_ = nullptr;
};

TEST_F(MapChoiceTest, EachLevelPlaysItsMapThenARandomOneFromTheFloorOn) {
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        ResourcesManagerOld* m = MakeLoader(level);
        EXPECT_EQ(m->mapLast(), nullptr) << "nothing chosen before the first call";
        Map* map = m->GetMap();
        ASSERT_NE(map, nullptr);
        // Levels count from 1 and maps from 0, so level 1 plays Map0 and level 5 plays Map4.
        EXPECT_EQ(map->object().name(), "Map" + std::to_string(level - 1));
        EXPECT_EQ(m->mapLast(), map);
    }
    std::set<std::string> drawn;
    // A fixed seed makes the draws repeatable. With even odds, 60 draws would miss one of the
    // three maps with a chance of only about 8e-11.
    Random::Global().Seed(7);
    for (int i = 0; i < 60; ++i) {
        // Levels 6 to 9 all lie beyond the five maps, so each new loader draws at random.
        ResourcesManagerOld* m = MakeLoader(6 + i % 4);
        Map* map = m->GetMap();
        ASSERT_NE(map, nullptr);
        drawn.insert(map->object().name());
        Prefs::SetInt("LEVEL1", 1);
        EXPECT_EQ(m->GetMap(), map) << "chosen once per loader, whatever the level says later";
    }
    // With five maps and a floor of 2 only indices 2, 3 and 4 can be drawn; Map0 and Map1 never
    // come back.
    EXPECT_EQ(drawn, (std::set<std::string>{"Map2", "Map3", "Map4"}));
}

TEST_F(MapChoiceTest, TheLoaderRegistersAndCachesItsTemplates) {
    ResourcesManagerOld* m = MakeLoader(1);
    EXPECT_EQ(QLBehaviour::RESOURCESMANAGER.Get(), m);
    // 8 wraps to 8 - 5 = 3. Comparing pointers also shows that the same template is handed out
    // again, not a second one loaded.
    EXPECT_EQ(m->_GetMap(3), m->_GetMap(8)) << "indices wrap around the number of maps";
    // -2 wraps to -2 + 5 = 3. The % operator alone would give -2 in C++, so negative indices need
    // the extra step.
    EXPECT_EQ(m->_GetMap(-2)->object().name(), "Map3");
    EXPECT_EQ(ResourcesManagerOld::GetCount("Maps/", "Map*.json"), 5);
    EXPECT_EQ(ResourcesManagerOld::GetCount("Maps/", "Level*.json"), 0);
}

TEST_F(MapChoiceTest, OutsideTheSettledRangeNothingBreaks) {
    // A floor at or above the number of maps gives the floor itself (then wrapped).
    ResourcesManagerOld* high = MakeLoader(9, 3, 5);
    ASSERT_NE(high->GetMap(), nullptr);
    // The floor of 5 wraps around three maps: 5 - 3 = 2.
    EXPECT_EQ(high->mapLast()->object().name(), "Map2");
    // Level 0 plays the first map; no maps at all is an error and no map.
    EXPECT_EQ(MakeLoader(0)->GetMap()->object().name(), "Map0");
    LogCapture log;
    // With zero maps there is nothing to wrap around, and a remainder by zero is undefined, so
    // this case has to end before any index is worked out.
    EXPECT_EQ(MakeLoader(1, 0)->GetMap(), nullptr);
    EXPECT_TRUE(log.Contains("no map to choose from", LogLevel::Error));
}

} // namespace
} // namespace th
