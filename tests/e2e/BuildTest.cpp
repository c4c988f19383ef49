// Building on the shipped main scene through the real binary, from a fresh
// data folder: the HUD's Build button slides the catalogue up, a tap on a
// building's button puts its ghost at the screen centre, a drag moves it in
// grid steps, the turn button turns it, validate leaves a site that grows in;
// Done slides the catalogue away and, back in Base, deliveries from the stock
// pay the site in part and then in full and the building grows in its place;
// a second site is left unpaid. After a pause and a relaunch on the same data
// folder the world is as it was.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Harness.h"
#include "engine/storage/Prefs.h"

namespace th::e2e {
namespace {

constexpr const char* kCatalogue = "MenuGame/ContructionMenu";
constexpr const char* kPage = "MenuGame/ContructionMenu/Panel/Scroll/PageBuildings";
constexpr const char* kPanel = "UIPlacing/Canvas/Panel";

class BuildPlay : public E2eTest {
protected:
    RunResult RunMain(const std::string& script) { return E2eTest::RunMain(script, {}, 240); }
    // The stock a player's earlier session left in the store.
    void SeedStock(const std::string& records) {
        ASSERT_TRUE(Prefs::Open(dataDir()));
        Prefs::SetString("RESOURCES1", records);
        Prefs::Close();
    }

    static double At(const Json& v, int i) { return v.at(static_cast<std::size_t>(i)).get<double>(); }
    // The live children of a dumped Builder with this name.
    static std::vector<Json> Named(const Json& builder, const std::string& name) {
        std::vector<Json> out;
        if (builder.contains("children"))
            for (const Json& c : builder["children"])
                if (c["name"] == name) out.push_back(c);
        return out;
    }
    static Json One(const Json& builder, const std::string& name) {
        const std::vector<Json> found = Named(builder, name);
        EXPECT_EQ(found.size(), 1u) << name << " in " << builder.dump().substr(0, 2000);
        // A stand-in, so that what follows fails on its values, not on missing members.
        return found.empty() ? Json::parse(R"({"position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [0, 0, 0]})")
                             : found.front();
    }
    static Json Fields(const Json& o, const std::string& type) {
        for (const Json& c : o.value("components", Json::array()))
            if (c["type"] == type) return c["fields"];
        ADD_FAILURE() << "no " << type << " on " << o.value("path", "?");
        return Json::object();
    }
    static std::vector<std::string> Lines(const Json& site) {
        std::vector<std::string> out;
        std::function<void(const Json&)> walk = [&](const Json& o) {
            for (const Json& c : o.value("components", Json::array()))
                if (c["type"] == "Text" && o["path"].get<std::string>().find("/Content/") != std::string::npos)
                    out.push_back(c["fields"]["text"].get<std::string>());
            for (const Json& ch : o.value("children", Json::array()))
                walk(ch);
        };
        walk(site);
        return out;
    }
    static int Stock(const Json& prefs, const std::string& name) {
        if (!prefs.contains("RESOURCES1")) return 0;
        for (const Json& r : Json::parse(prefs["RESOURCES1"].get<std::string>()))
            if (r["name"] == name) return r["amount"].get<int>();
        return 0;
    }
    static bool OnGrid(double v) { return std::fabs(v - std::round(v)) < 1e-4; }
};

TEST_F(BuildPlay, PlaceAHutPayItBuildItAndFindTheWorldAgainAfterARelaunch) {
    SeedStock(R"([{"name":"Log","amount":14},{"name":"Stone","amount":2}])");
    // Screenshots of the ghost, the sites and the building; TH_BUILD_SHOTS
    // keeps them in a folder of one's choosing, to look at.
    const char* keep = std::getenv("TH_BUILD_SHOTS");
    const std::string shots = keep && *keep ? std::string(keep) : dir().string();
    // Each "look" dumps the placer (which carries a ghost) and the Builder.
    const std::string look = "dump Placer\ndump Builder\n";
    const std::string panel = std::string("click ") + kPanel;
    const RunResult first = RunMain(std::string("frames 10\n"
                                                "click MenuHome/bPlay\n"
                                                "frames 30\n"
                                                "click MenuGame/bConstruction\n"
                                                "frames 70\n"
                                                "click ") +
                                    kPage + "/Hut\n" + "frames 5\n" + look + // 0: the ghost
                                    "drag 624 1344 900 1344 0.5\n"
                                    "frames 5\n" +
                                    look +                                     // 1: dragged
                                    panel + "/bTurn\n" + "wait 0.5\n" + look + // 2: turned
                                    "screenshot " + shots + "/ghost.png\n" + panel + "/bValidate\n" + "frames 2\n" +
                                    look +              // 3: the site, growing in
                                    "wait 1\n" + look + // 4: grown
                                    "click " + kPage + "/House\n" + "frames 5\n" +
                                    "drag 624 1344 300 1000 0.5\n"
                                    "frames 5\n" +
                                    panel + "/bValidate\n" +
                                    "wait 1\n"
                                    "click " +
                                    kCatalogue + "/bConstructionExit\n" +
                                    "wait 1.5\n"
                                    "screenshot " +
                                    shots + "/site.png\n" +
                                    "call Builder/HutSite ConstructionSite.AddResources\n"
                                    "frames 2\n" +
                                    look + // 5: paid in part
                                    "call ResourceSpawner/Rock0 RESGenerator.Gather\n"
                                    "wait 4\n"
                                    "call Builder/HutSite ConstructionSite.AddResources\n"
                                    "frames 2\n" +
                                    look + // 6: built, growing in
                                    "wait 1\n"
                                    "screenshot " +
                                    shots + "/building.png\n" + look + // 7: grown
                                    "pause\n"
                                    "prefs\n" // 16
                                    "crash\n");
    ASSERT_EQ(first.exitCode, 86) << first.err;
    const std::vector<Json> lines = first.Lines();
    ASSERT_EQ(lines.size(), 17u) << first.err;
    std::vector<Json> p, d;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        p.push_back(lines[i]);
        d.push_back(lines[i + 1]);
    }
    d.push_back(lines[16]);

    // The ghost at the screen centre, on the grid, in neither list.
    EXPECT_TRUE(Named(d[0], "Hut").empty()) << "a ghost is not a building";
    const Json ghost = One(p[0], "Hut");
    const Json g0 = ghost["position"];
    EXPECT_TRUE(OnGrid(At(g0, 0)) && OnGrid(At(g0, 2))) << g0.dump();

    // Dragged to the right in whole cells; then a quarter turn.
    const Json g1 = One(p[1], "Hut")["position"];
    EXPECT_GT(At(g1, 0), At(g0, 0) + 0.5) << g1.dump();
    EXPECT_TRUE(OnGrid(At(g1, 0)) && OnGrid(At(g1, 2))) << g1.dump();
    const Json turned = One(p[2], "Hut");
    EXPECT_NEAR(std::fmod(At(turned["rotation"], 1) + 360.0, 90.0), 0.0, 1e-3) << turned["rotation"].dump();
    const double turn = std::fmod(At(turned["rotation"], 1) - At(ghost["rotation"], 1) + 360.0, 180.0);
    EXPECT_NEAR(turn, 90.0, 1e-3) << "a quarter turn";

    // Validated: the ghost is gone, a site stands where it was and grows in.
    EXPECT_TRUE(Named(p[3], "Hut").empty());
    const Json site = One(d[3], "HutSite");
    EXPECT_EQ(site["position"], turned["position"]);
    EXPECT_LT(At(site["scale"], 1), 1.0) << "growing in from flat";
    EXPECT_NEAR(At(One(d[4], "HutSite")["scale"], 1), 1.0, 1e-4);
    EXPECT_EQ(Fields(One(d[4], "HutSite"), "ConstructionSite")["_amounts"], Json::parse("[10, 4]"));

    // In part: all the Log it needs, the 2 Stone there are.
    const Json part = One(d[5], "HutSite");
    EXPECT_EQ(Fields(part, "ConstructionSite")["_amounts"], Json::parse("[0, 2]"));
    EXPECT_EQ(Lines(part), (std::vector<std::string>{"10/10", "2/4"}));

    // In full, after a rock was gathered: the building grows in the site's place.
    EXPECT_TRUE(Named(d[6], "HutSite").empty());
    const Json hut = One(d[6], "Hut");
    EXPECT_EQ(hut["position"], site["position"]);
    EXPECT_EQ(hut["rotation"], One(d[4], "HutSite")["rotation"]);
    EXPECT_LT(At(hut["scale"], 0), 1.0);
    EXPECT_EQ(Fields(hut, "Construction")["guid"].get<std::string>().size(), 36u);
    EXPECT_NEAR(At(One(d[7], "Hut")["scale"], 0), 1.0, 1e-4);
    const Json house = One(d[7], "HouseSite");
    EXPECT_EQ(Fields(house, "ConstructionSite")["_amounts"], Json::parse("[40, 25, 8]")) << "left unpaid";
    EXPECT_EQ(Stock(d[8], "Log"), 4);

    // Relaunched on the same folder: the building and the unpaid site are back.
    const RunResult second = RunMain("frames 10\ndump Builder\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::vector<Json> e = second.Lines();
    ASSERT_EQ(e.size(), 1u);
    const Json hutAgain = One(e[0], "Hut");
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(At(hutAgain["position"], i), At(hut["position"], i), 1e-4);
        EXPECT_NEAR(std::fmod(At(hutAgain["rotation"], i) - At(hut["rotation"], i) + 360.0, 360.0), 0.0, 1e-3);
    }
    EXPECT_NEAR(At(hutAgain["scale"], 0), 1.0, 1e-6);
    const Json houseAgain = One(e[0], "HouseSite");
    EXPECT_EQ(houseAgain["position"], house["position"]);
    EXPECT_EQ(Fields(houseAgain, "ConstructionSite")["_amounts"], Json::parse("[40, 25, 8]"));
    EXPECT_EQ(Lines(houseAgain), (std::vector<std::string>{"0/40", "0/25", "0/8"}));
}

} // namespace
} // namespace th::e2e
