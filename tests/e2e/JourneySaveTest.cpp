// The world a player leaves is the world they find: what the character,
// the buildings, the sites and the stock were when the game closed comes
// back at the next launch; a kill from outside (the phone reclaiming a
// backgrounded game) loses at most what happened since the last pause, and
// never leaves half a save, whatever moment it strikes.
#include <signal.h>

#include <atomic>

#include "Journey.h"

namespace th::e2e {
namespace {

const char* kBuildings = R"([{"name":"Hut","position":{"x":4,"y":2,"z":3},"rotation":{"x":0,"y":0,"z":0}},
                             {"name":"Well","position":{"x":-4,"y":2,"z":3},"rotation":{"x":0,"y":90,"z":0}}])";
const char* kSites = R"([{"site":"HouseSite","name":"House","position":{"x":-1,"y":2,"z":-3},
                          "rotation":{"x":0,"y":0,"z":0},"costs":[5,6,7]}])";
const char* kStock = R"([{"name":"Log","amount":7},{"name":"Stone","amount":3},{"name":"Flower","amount":2}])";

const char* kToBuilder = "frames 10\n"
                         "click MenuHome/bPlay\n"
                         "frames 10\n"
                         "key space\n"
                         "wait 2\n";
const char* kPanel = "UIPlacing/Canvas/Panel";
const std::string kFlowerCount = "MenuGame/Inventory/Panel/Scroll/Content/Page1/Grid/Flower/Content/Count/Label";

// One thing standing in the world, as the save keeps it.
struct Thing {
    std::string name;
    glm::vec3 position{};
    float yaw = 0;
    Json amounts;                       // what a site still needs; null for a building
    std::vector<std::string> costLines; // a site's panel, as shown
};

// The world as a player sees it: where the character stands and what stands
// on the island, sorted by name.
struct World {
    glm::vec3 character{};
    std::vector<Thing> things;

    static World From(const Json& character, const Json& builder) {
        World w = Of(builder);
        w.character = Position(character);
        return w;
    }
    // What stands on the island, wherever the character is.
    static World Of(const Json& builder) {
        World w;
        for (const Json& c : builder.value("children", Json::array())) {
            Thing t{c["name"], Position(c), Rotation(c).y, Json(), {}};
            for (const Json& comp : c["components"])
                if (comp["type"] == "ConstructionSite") t.amounts = comp["fields"]["_amounts"];
            std::function<void(const Json&)> lines = [&](const Json& o) {
                for (const Json& comp : o["components"])
                    if (comp["type"] == "Text" && o["path"].get<std::string>().find("/Content/") != std::string::npos)
                        t.costLines.push_back(comp["fields"]["text"]);
                for (const Json& ch : o["children"])
                    lines(ch);
            };
            lines(c);
            w.things.push_back(std::move(t));
        }
        std::sort(w.things.begin(), w.things.end(), [](const Thing& a, const Thing& b) { return a.name < b.name; });
        return w;
    }
};

// The same world, to the precision a save keeps (the character's height
// settles on the ground after a launch).
::testing::AssertionResult Same(const World& a, const World& b) {
    auto near = [](float x, float y) { return std::fabs(x - y) < 1e-3f; };
    if (!near(a.character.x, b.character.x) || !near(a.character.z, b.character.z))
        return ::testing::AssertionFailure() << "the character at (" << a.character.x << ", " << a.character.z
                                             << ") against (" << b.character.x << ", " << b.character.z << ")";
    if (a.things.size() != b.things.size())
        return ::testing::AssertionFailure() << a.things.size() << " things against " << b.things.size();
    for (std::size_t i = 0; i < a.things.size(); ++i) {
        const Thing &x = a.things[i], &y = b.things[i];
        if (x.name != y.name || !near(x.position.x, y.position.x) || !near(x.position.y, y.position.y) ||
            !near(x.position.z, y.position.z) || !SameAngle(x.yaw, y.yaw) || x.amounts != y.amounts ||
            x.costLines != y.costLines)
            return ::testing::AssertionFailure()
                   << x.name << " at (" << x.position.x << ", " << x.position.z << ") turned " << x.yaw << " needing "
                   << x.amounts.dump() << " against " << y.name << " at (" << y.position.x << ", " << y.position.z
                   << ") turned " << y.yaw << " needing " << y.amounts.dump();
    }
    return ::testing::AssertionSuccess();
}

class JourneySave : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        Seed({{"CONSTRUCTIONS1", kBuildings}, {"CONSTRUCTION_SITES1", kSites}, {"RESOURCES1", kStock}});
    }
    // Where things show from the builder camera of a play that has not
    // walked yet: asks the game once.
    std::function<glm::vec2(glm::vec3)> BuilderView() {
        const std::vector<Json> look = Records(Play(std::string(kToBuilder) + "dump \"Main Camera\"\nquit\n"));
        EXPECT_EQ(look.size(), 1u);
        const Json camera = look.empty() ? Json() : look[0];
        return [camera](glm::vec3 world) {
            const std::optional<glm::vec2> p = OnScreen(camera, world);
            EXPECT_TRUE(p.has_value());
            return p.value_or(glm::vec2(0));
        };
    }
    // A relaunch on the same data folder: the world it shows, and the stock
    // it saves at its first pause.
    std::pair<World, std::map<std::string, int>> Relaunch() {
        const std::vector<Json> l = Records(Play("frames 10\ndump Character\ndump Builder\npause\nprefs\nquit\n"));
        EXPECT_EQ(l.size(), 3u);
        if (l.size() != 3) return {};
        return {World::From(l[0], l[1]), Stock(l[2])};
    }
    static std::map<std::string, int> Seeded() { return {{"Flower", 2}, {"Log", 7}, {"Stone", 3}}; }
};

// Moves a site one way and turns it; walks the character another way.
std::string MoveTheSiteThenWalk(const std::function<glm::vec2(glm::vec3)>& at, glm::vec3 from, glm::vec3 to) {
    return DragCommand(at(from), at(to), 0.4) + "frames 2\n" + "click " + kPanel + "/bTurn\nwait 0.5\n" + "click " +
           kPanel + "/bValidate\nwait 1\n" + "key space\nwait 1.5\n" + "drag 600 900 600 1300 0.6\nframes 5\n";
}

TEST_F(JourneySave, WhatTheGameClosedOnIsWhatTheNextLaunchShows) {
    const auto at = BuilderView();
    const glm::vec3 site{-1, 2, -3};
    // The site moved, a walk, a flower harvested (ResourceSpawner/Flower0);
    // closed by the player (quit) right after: no pause.
    const std::string harvest = Walker({0, 2.6f}).To({-3, 6}, 1.1f) + "frames 2\nclick MenuGame/bInteraction\nwait 3\n";
    const std::vector<Json> l =
        Records(Play(std::string(kToBuilder) + MoveTheSiteThenWalk(at, site, site + glm::vec3(-3, 0, -2)) + harvest +
                     "dump Character\ndump Builder\nquit\n"));
    ASSERT_EQ(l.size(), 2u);
    const World left = World::From(l[0], l[1]);
    ASSERT_EQ(left.things.size(), 3u);
    EXPECT_GT(left.character.z, 3.0f) << "the character walked";
    EXPECT_NEAR(left.things[0].position.x, -4, 1e-3) << left.things[0].name << " was moved";
    EXPECT_EQ(left.things[0].costLines, (std::vector<std::string>{"35/40", "19/25", "1/8"}));

    const auto [found, stock] = Relaunch();
    EXPECT_TRUE(Same(found, left));
    // The stock as it was, with the flower's one or two more.
    std::map<std::string, int> more = stock;
    const int gained = more["Flower"] - Seeded()["Flower"];
    EXPECT_GE(gained, 1);
    EXPECT_LE(gained, 2);
    more["Flower"] -= gained;
    EXPECT_EQ(more, Seeded());
}

TEST_F(JourneySave, AKillAfterAPauseLosesOnlyWhatCameSince) {
    const auto at = BuilderView();
    const glm::vec3 site{-1, 2, -3}, hut{4, 2, 3};
    // Before the pause: the site moved. After it: the Hut moved, the
    // character walked and harvested a flower; the game reports that, then
    // waits to be killed.
    const std::string script = std::string(kToBuilder) + DragCommand(at(site), at(site + glm::vec3(2, 0, 0)), 0.4) +
                               "frames 2\nclick " + kPanel + "/bValidate\nwait 1\n" + "key space\nwait 1.5\n" +
                               "pause\ndump Character\ndump Builder\nresume\n" + // 0, 1: the save point
                               "key space\nwait 2\n" + DragCommand(at(hut), at(hut + glm::vec3(0, 0, 3)), 0.4) +
                               "frames 2\nclick " + kPanel + "/bValidate\nwait 1\n" +
                               "key space\nwait 1.5\ndrag 600 900 900 900 0.6\nframes 5\n" +
                               "dump Character\ndump Builder\n" + // 2, 3: since then
                               // A flower (ResourceSpawner/Flower2) harvested, and the bag opened on it.
                               Walker({2.7f, 0}).To({5, -2}, 1.1f) +
                               "frames 2\nclick MenuGame/bInteraction\nwait 3\n"
                               "click MenuGame/bInventory\nwait 1\n" +
                               "dump " + kFlowerCount +
                               "\n" // 4
                               "wait 100000\n";
    std::atomic<int> lines = 0;
    const RunResult r = Play(Launch{script, {}, {}, [&](const std::string&, int pid) {
                                        if (++lines == 5) kill(pid, SIGKILL);
                                    }});
    EXPECT_EQ(r.signal, SIGKILL) << r.err;
    const std::vector<Json> l = r.Lines();
    ASSERT_EQ(l.size(), 5u) << r.err;
    const int flowers = std::stoi(Fields(l[4], "Text").value("text", "0"));
    EXPECT_GT(flowers, Seeded()["Flower"]) << "the bag counted the flower";
    const World saved = World::From(l[0], l[1]);
    const World since = World::From(l[2], l[3]);
    ASSERT_FALSE(Same(saved, since)) << "the world changed after the pause";
    EXPECT_GT(since.character.x, saved.character.x + 1) << "the character walked";

    const auto [found, stock] = Relaunch();
    EXPECT_TRUE(Same(found, saved));
    EXPECT_EQ(stock, Seeded());
}

TEST_F(JourneySave, AKillAtAnyMomentLeavesOneWholeSave) {
    const auto at = BuilderView();
    // Each round moves the Hut and the site one cell on, reports the world,
    // and pauses (one save point: the buildings and the sites together).
    // The kill is sent as soon as the second round's world is reported,
    // while the game goes on into that round's save: it strikes just before,
    // during or just after the save, as the machine's timing falls.
    constexpr int kRounds = 6;
    const glm::vec3 hut{4, 2, 3}, site{-1, 2, -3};
    std::string script = kToBuilder;
    for (int k = 0; k < kRounds; ++k) {
        const glm::vec3 step(1, 0, 0);
        script += DragCommand(at(hut + step * float(k)), at(hut + step * float(k + 1)), 0.2) + "frames 2\nclick " +
                  kPanel + "/bValidate\nwait 0.7\n" +
                  DragCommand(at(site + step * float(k)), at(site + step * float(k + 1)), 0.2) + "frames 2\nclick " +
                  kPanel + "/bValidate\nwait 0.7\n" + "dump Builder\npause\nprefs\nresume\n";
    }
    script += "wait 100000\n";
    std::atomic<int> lines = 0;
    const RunResult r = Play(Launch{script, {}, {}, [&](const std::string&, int pid) {
                                        if (++lines == 3) kill(pid, SIGKILL);
                                    }});
    EXPECT_EQ(r.signal, SIGKILL) << r.err;
    const std::vector<Json> l = r.Lines();
    ASSERT_GE(l.size(), 3u) << r.err;

    // The rounds whose world was reported before the kill, and those whose
    // save was reported: the relaunch shows one of the former, no earlier
    // than the last of the latter.
    const int reported = static_cast<int>((l.size() + 1) / 2);
    const int lastSaved = static_cast<int>(l.size() / 2);
    const std::vector<Json> found = Records(Play("frames 10\ndump Builder\nprefs\nquit\n"));
    ASSERT_EQ(found.size(), 2u);
    const Json& prefs = found[1];
    const Json buildings = Json::parse(prefs.value("CONSTRUCTIONS1", "[]"));
    const Json sites = Json::parse(prefs.value("CONSTRUCTION_SITES1", "[]"));
    ASSERT_EQ(buildings.size(), 2u) << prefs.dump();
    ASSERT_EQ(sites.size(), 1u) << prefs.dump();
    float hutX = 0;
    for (const Json& b : buildings)
        if (b["name"] == "Hut") hutX = b["position"]["x"].get<float>();
    const int round = static_cast<int>(std::lround(hutX - hut.x));
    SCOPED_TRACE("killed after " + std::to_string(l.size()) + " lines; the store holds round " + std::to_string(round));
    EXPECT_GE(round, lastSaved);
    EXPECT_LE(round, reported);
    EXPECT_NEAR(sites[0]["position"]["x"].get<float>(), site.x + float(round), 1e-3) << "the sites of the same save";
    // And the world re-created from it is that round's, as it was reported.
    ASSERT_GE(round, 1);
    ASSERT_LE(round, reported);
    EXPECT_TRUE(Same(World::Of(found[0]), World::Of(l[static_cast<std::size_t>(2 * (round - 1))])));
}

} // namespace
} // namespace th::e2e
