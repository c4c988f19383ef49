// The game playing its own loop (--autoplay) on the shipped main scene,
// through the real binary: from a fresh data folder it builds, and what its
// summary says it gathered and built is what the store holds afterwards; the
// minutes mode builds on across a relaunch; a game it cannot play ends with
// the step it was stuck at; the refusals of the command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/storage/Prefs.h"

namespace th::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The summary's lines, read back.
struct Summary {
    bool done = false;
    std::string first;
    std::map<std::string, int> gathered;
    std::vector<std::string> built;
    double gameSeconds = -1;
    long frames = -1;
    double wallSeconds = -1;
};

Summary ReadSummary(const std::string& out) {
    Summary s;
    std::istringstream in(out);
    std::string line;
    std::getline(in, s.first);
    s.done = s.first == "autoplay: done";
    while (std::getline(in, line)) {
        if (line.rfind("  gathered: ", 0) == 0 && line != "  gathered: nothing") {
            std::istringstream items(line.substr(12));
            std::string item;
            while (std::getline(items, item, ',')) {
                const std::size_t space = item.find_last_of(' ');
                s.gathered[item.substr(item.find_first_not_of(' '), space - item.find_first_not_of(' '))] =
                    std::stoi(item.substr(space + 1));
            }
        } else if (line.rfind("  built: ", 0) == 0) {
            const std::string list = line.substr(9, line.rfind(" (") - 9);
            if (list == "nothing") continue;
            std::istringstream names(list);
            std::string name;
            while (std::getline(names, name, ','))
                s.built.push_back(name.substr(name.find_first_not_of(' ')));
        } else if (line.rfind("  game time: ", 0) == 0) {
            std::sscanf(line.c_str(), "  game time: %lf s in %ld frames", &s.gameSeconds, &s.frames);
        } else if (line.rfind("  wall clock: ", 0) == 0) {
            std::sscanf(line.c_str(), "  wall clock: %lf s", &s.wallSeconds);
        }
    }
    return s;
}

// The price list of a building type, from its data asset.
std::map<std::string, int> PriceOf(const std::string& type) {
    std::ifstream in(std::string(TH_SOURCE_DIR) + "/assets/constructions/" + type + ".json");
    std::map<std::string, int> price;
    if (!in) {
        ADD_FAILURE() << "no building type " << type;
        return price;
    }
    const Json asset = Json::parse(in);
    for (const Json& c : asset["costs"]) {
        const std::string res = c["resource"].get<std::string>();
        price[res.substr(res.rfind('/') + 1)] += c["amount"].get<int>();
    }
    return price;
}

class Autoplay : public E2eTest {
protected:
    RunResult Play(std::vector<std::string> extra, double timeout = 240) {
        RunSpec launch;
        launch.args = {"--headless", "--data-dir", dataDir()};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        launch.timeoutSeconds = timeout;
        return RunBinary(launch);
    }
    // What the store holds: the stock by resource, the buildings' and the sites' names.
    struct Stored {
        std::map<std::string, int> stock;
        std::vector<std::string> buildings;
        std::vector<std::string> sites;
        std::vector<std::pair<double, double>> buildingAt; // x, z
        std::optional<std::pair<double, double>> character;
    };
    // A Hut site with nothing delivered, in the stored world, as far from
    // the stored buildings as the middle of the island allows.
    void LeaveAHutSiteUnpaid() {
        ASSERT_TRUE(Prefs::Open(dataDir()));
        const Json buildings = Json::parse(Prefs::GetString("CONSTRUCTIONS1", "[]"));
        Json sites = Json::parse(Prefs::GetString("CONSTRUCTION_SITES1", "[]"));
        double bestX = 0, bestZ = 0, bestRoom = -1, y = 2;
        for (int x = -10; x <= 10; x += 2) {
            for (int z = -10; z <= 10; z += 2) {
                double room = 1e9;
                for (const Json& b : buildings) {
                    y = b["position"]["y"].get<double>();
                    room = std::min(
                        room, std::hypot(b["position"]["x"].get<double>() - x, b["position"]["z"].get<double>() - z));
                }
                if (room > bestRoom) {
                    bestRoom = room;
                    bestX = x;
                    bestZ = z;
                }
            }
        }
        sites.push_back({{"site", "HutSite"},
                         {"name", "Hut"},
                         {"position", {{"x", bestX}, {"y", y}, {"z", bestZ}}},
                         {"rotation", {{"x", 0}, {"y", 0}, {"z", 0}}},
                         {"costs", {10, 4}}});
        Prefs::SetString("CONSTRUCTION_SITES1", sites.dump());
        Prefs::Close();
    }
    Stored Read() {
        Stored s;
        EXPECT_TRUE(Prefs::Open(dataDir()));
        const auto array = [](const std::string& key) {
            const std::string text = Prefs::GetString(key, "[]");
            return Json::parse(text.empty() ? "[]" : text);
        };
        for (const Json& r : array("RESOURCES1"))
            s.stock[r["name"].get<std::string>()] = r["amount"].get<int>();
        for (const Json& b : array("CONSTRUCTIONS1"))
            s.buildings.push_back(b["name"].get<std::string>());
        for (const Json& b : array("CONSTRUCTION_SITES1"))
            s.sites.push_back(b["name"].get<std::string>());
        for (const Json& b : array("CONSTRUCTIONS1"))
            s.buildingAt.emplace_back(b["position"]["x"].get<double>(), b["position"]["z"].get<double>());
        // Only a pause writes where the character stands.
        if (Prefs::HasKey("POSCHARACTER1")) {
            const Json at = Json::parse(Prefs::GetString("POSCHARACTER1"));
            s.character = {at["x"].get<double>(), at["z"].get<double>()};
        }
        Prefs::Close();
        return s;
    }
};

TEST_F(Autoplay, FromAFreshDataFolderItBuildsAndItsSummaryIsWhatTheStoreHolds) {
    const std::string shot = (dir() / "building.png").string();
    const RunResult r = Play({"--autoplay", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Summary s = ReadSummary(r.out);
    ASSERT_TRUE(s.done) << r.out;
    ASSERT_EQ(s.built.size(), 1u) << r.out;
    EXPECT_FALSE(s.gathered.empty()) << r.out;
    // The game's own clock: one frame of 1/60 s after another.
    EXPECT_GT(s.gameSeconds, 1.0);
    EXPECT_NEAR(static_cast<double>(s.frames) / 60.0, s.gameSeconds, 2.0 / 60.0) << r.out;
    EXPECT_GT(s.wallSeconds, 0.0);

    // Everything gathered arrived in the stock, and the building took its
    // price out of it: no more, no less.
    const Stored stored = Read();
    EXPECT_EQ(stored.buildings, s.built);
    EXPECT_TRUE(stored.sites.empty()) << "the site was paid in full";
    std::map<std::string, int> expected = s.gathered;
    for (const auto& [res, amount] : PriceOf(s.built.front()))
        expected[res] -= amount;
    for (auto it = expected.begin(); it != expected.end();)
        it = it->second == 0 ? expected.erase(it) : std::next(it);
    EXPECT_EQ(stored.stock, expected) << r.out;
    // It paused at the end, standing by what it built.
    ASSERT_TRUE(stored.character.has_value()) << "no pause saved the character's place";
    ASSERT_EQ(stored.buildingAt.size(), 1u);
    EXPECT_LT(std::hypot(stored.character->first - stored.buildingAt[0].first,
                         stored.character->second - stored.buildingAt[0].second),
              6.0);

    // The picture of the finished building, at the screen's size.
    std::ifstream png(shot, std::ios::binary);
    ASSERT_TRUE(png) << "no screenshot";
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(header[1], 'P');
    EXPECT_EQ((header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19]), 1248);
    EXPECT_EQ((header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23]), 2688);
}

TEST_F(Autoplay, MinutesModeBuildsOnWithAPauseEachMinuteAndCarriesOnAfterARelaunch) {
    const RunResult first = Play({"--autoplay-minutes", "2"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const Summary a = ReadSummary(first.out);
    ASSERT_TRUE(a.done) << first.out;
    EXPECT_NEAR(a.gameSeconds, 120.0, 0.05) << first.out;
    EXPECT_THAT(first.err, HasSubstr("autoplay: minute 1: paused and resumed"));
    EXPECT_THAT(first.out, HasSubstr("1 pause and resumes"));
    EXPECT_GE(a.built.size(), 2u) << "it goes on building: " << first.out;
    Stored stored = Read();
    EXPECT_EQ(stored.buildings, a.built);

    // A relaunch on the same folder plays on from where the world was: the
    // buildings stay, and a site left unpaid (a Hut, put in the store where
    // nothing stands) is paid first.
    LeaveAHutSiteUnpaid();
    const RunResult second = Play({"--autoplay-minutes", "1"});
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    const Summary b = ReadSummary(second.out);
    ASSERT_TRUE(b.done) << second.out;
    ASSERT_FALSE(b.built.empty()) << second.out;
    EXPECT_EQ(b.built.front(), "Hut") << "the waiting site first: " << second.out;
    stored = Read();
    std::vector<std::string> all = a.built;
    all.insert(all.end(), b.built.begin(), b.built.end());
    EXPECT_EQ(stored.buildings, all);
    EXPECT_EQ(std::count(stored.sites.begin(), stored.sites.end(), "Hut"), 0) << "the Hut site was paid";
}

TEST_F(Autoplay, WalledInByHousesItFindsTheWayRoundToTheSources) {
    // A player's earlier world: houses wall the start in on three sides,
    // open away from every tree; walking straight at a tree only pushes
    // into the wall.
    ASSERT_TRUE(Prefs::Open(dataDir()));
    Json houses = Json::array();
    for (const auto& [x, z] : std::vector<std::pair<double, double>>{
             {-3, -3.9}, {-3, 0}, {-3, 3.9}, {0.9, 3.9}, {0.9, -3.9}, {4.8, 3.9}, {4.8, -3.9}})
        houses.push_back({{"name", "House"},
                          {"position", {{"x", x}, {"y", 2.0}, {"z", z}}},
                          {"rotation", {{"x", 0}, {"y", 0}, {"z", 0}}}});
    Prefs::SetString("CONSTRUCTIONS1", houses.dump());
    Prefs::Close();

    const RunResult r = Play({"--autoplay"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Summary s = ReadSummary(r.out);
    ASSERT_EQ(s.built.size(), 1u) << r.out;
    std::vector<std::string> all(7, "House");
    all.push_back(s.built.front());
    EXPECT_EQ(Read().buildings, all);
}

TEST_F(Autoplay, AGameItCannotPlayEndsWithTheStepItWasStuckAt) {
    // A scene without the game: no home screen ever shows a play button.
    const RunResult r = Play({"--scene", ScenePath("Probe.json"), "--autoplay"}, 120);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_THAT(r.out, StartsWith("autoplay: stuck at the home screen: the game has no home screen after 60 s\n"));
    const Summary s = ReadSummary(r.out);
    EXPECT_TRUE(s.built.empty());
    EXPECT_GE(s.frames, 3600);
    EXPECT_THAT(r.err, HasSubstr("[error] autoplay: stuck at the home screen"));
}

TEST_F(Autoplay, TheCommandLineRefusesWhatCannotGoTogether) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--autoplay", "--script", "x.txt"}, "--autoplay plays by itself; it takes no --script"},
        {{"--autoplay", "--frames", "10"}, "--frames applies without the autoplay"},
        {{"--autoplay-minutes", "0"}, "option --autoplay-minutes: expected a whole number of game minutes"},
        {{"--autoplay-minutes", "1.5"}, "option --autoplay-minutes: expected a whole number of game minutes"},
        {{"--screenshot", "a.png"}, "--screenshot needs --autoplay"},
        {{"--autoplay=yes"}, "option --autoplay takes no value"},
    };
    for (const Case& c : cases) {
        const RunResult r = Play(c.args, 30);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_THAT(r.err, HasSubstr(c.message));
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
} // namespace th::e2e
