// The whole loop on the shipped main scene, from a fresh data folder, by real
// input only (joystick drags, taps on the HUD, a drag of the ghost): walk to a
// flower, a tree and a rock and harvest them with the interaction button; look
// at both pages of the bag; place a hut from the catalogue, walk to its site
// and hand it what the stock holds; harvest more and hand over the rest, and
// watch it turn into the hut. A pause then finds the hut in the stored world
// and the stock short of its price, as the bag showed it.
//
// The script is written from a route: each leg walks the character toward a
// source of the scene until it stands against it (the walk runs a little long
// and the source stops it). The runner steps a fixed frame duration, so every
// run, slow or sanitized, plays the same frames; the dumps on the way say
// where a run left the road. The replacements of gathered sources grow where
// the random draws put them, so the route is planned for one seed, passed
// explicitly; were the draws to change and a replacement grow across the
// road, the failure names the leg it happened on.
//
// TH_LOOP_SHOTS=DIR keeps screenshots of every step (DIR/1248x2688/...,
// DIR/624x1344/...); TH_LOOP_SCRIPT=DIR writes the scripts out (DIR/loop-WxH.txt),
// to replay one with `timberholm --headless --seed 5489 --size WxH --script
// FILE`; TH_LOOP_SEED=N plays the route with another seed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace th::e2e {
namespace {

constexpr double kRefHeight = 2688;
constexpr double kSpeed = 4.5;            // the character's walk, units a second
constexpr double kCharacterRadius = 0.35; // its capsule
constexpr double kOvershoot = 0.3;        // seconds walked into a source, which stops the character
constexpr const char* kButton = "MenuGame/bInteraction";
constexpr const char* kInventory = "MenuGame/Inventory";
constexpr const char* kHut = "MenuGame/ContructionMenu/Panel/Scroll/PageBuildings/Hut";
constexpr const char* kSeed = "5489"; // the route's replacements grow where this seed puts them

// The kinds of source: their capsule's radius before the scene's scale, the
// harvest's length and the tool the character holds for it.
struct Kind {
    const char* prefix;
    double radius;
    double gatherTime;
    const char* tool; // under Character/Model/Body/ArmR/HandR, or none
};
constexpr Kind kKinds[] = {
    {"Tree", 0.8, 1.5, "Axe"},
    {"Rock", 0.9, 2.0, "Pickaxe"},
    {"Flower", 0.5, 0.8, nullptr},
};

struct Source {
    std::string name;
    double x = 0, z = 0, radius = 0;
    const Kind* kind = nullptr;
};

// The sources the scene places, by name, where it places them.
std::map<std::string, Source> SceneSources() {
    std::ifstream in(std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json");
    const Json scene = Json::parse(in, nullptr, false);
    std::map<std::string, Source> out;
    if (scene.is_discarded()) return out;
    for (const Json& root : scene.at("objects")) {
        if (root.value("name", "") != "ResourceSpawner") continue;
        for (const Json& c : root.value("children", Json::array())) {
            const std::string name = c.value("name", "");
            for (const Kind& k : kKinds) {
                if (name.rfind(k.prefix, 0) != 0 || !c.contains("position")) continue;
                const double scale = c.contains("scale") ? c["scale"][0].get<double>() : 1.0;
                out[name] = {name, c["position"][0].get<double>(), c["position"][2].get<double>(), k.radius * scale,
                             &k};
            }
        }
    }
    return out;
}

struct Screen {
    const char* name;
    int width, height;
};

// Writes the script leg by leg and remembers what each stdout line is.
class Route {
public:
    Route(const Screen& screen, std::string shots) : s_(screen.height / kRefHeight), shots_(std::move(shots)) {}

    // Screen pixels from reference pixels.
    int Px(double ref) const { return static_cast<int>(std::lround(ref * s_)); }
    void Line(const std::string& l) { script_ << l << '\n'; }
    // A comment naming the leg that the following lines play.
    void Leg(const std::string& what) { Line("# " + what); }
    void Dump(const std::string& path, const std::string& label) {
        Line("dump " + path);
        labels_.push_back(label);
    }
    void Prefs(const std::string& label) {
        Line("prefs");
        labels_.push_back(label);
    }
    void Shot(const std::string& name) {
        if (shots_.empty()) return;
        // Numbered in the order they are taken, so the folder reads as the story.
        std::string file = std::to_string(++shotCount_);
        file.insert(0, 2 - std::min<std::size_t>(2, file.size()), '0');
        file += "-" + name + ".png";
        std::replace(file.begin(), file.end(), ' ', '-');
        Line("screenshot \"" + shots_ + "/" + file + "\"");
    }

    // Holds the joystick toward (dx, dz) for `seconds`: a finger down on open
    // ground and a move to one side; screen right is +x, screen up is +z.
    void Walk(double dx, double dz, double seconds) {
        const double l = std::hypot(dx, dz);
        const int x0 = Px(624), y0 = Px(1100);
        Line("touch down 1 " + std::to_string(x0) + " " + std::to_string(y0));
        Line("frames 1");
        Line("touch move 1 " + std::to_string(x0 + Px(150 * dx / l)) + " " + std::to_string(y0 + Px(150 * dz / l)));
        std::ostringstream wait;
        wait << "wait " << seconds;
        Line(wait.str());
        Line("touch up 1");
        Line("frames 3");
    }
    // The stick's direction counts, at the speed of its larger axis.
    static double Seconds(double dx, double dz, double distance) {
        return distance / (kSpeed * std::max(std::abs(dx), std::abs(dz)) / std::hypot(dx, dz));
    }
    // Straight to a point of open ground.
    void WalkTo(double x, double z) {
        const double dx = x - x_, dz = z - z_;
        Walk(dx, dz, Seconds(dx, dz, std::hypot(dx, dz)));
        x_ = x;
        z_ = z;
    }
    // Toward (x, z) until the character stands `reach` from it, and a little
    // further, which the obstacle there stops.
    void WalkUpTo(double x, double z, double reach) {
        const double dx = x - x_, dz = z - z_, l = std::hypot(dx, dz);
        Walk(dx, dz, Seconds(dx, dz, l - reach) + kOvershoot);
        x_ = x - dx / l * reach;
        z_ = z - dz / l * reach;
    }

    // Walks up to a source, taps the interaction button and waits out the
    // harvest and the pickups' flight.
    void Harvest(const Source& src) {
        Leg("walk up to " + src.name + " and harvest it");
        WalkUpTo(src.x, src.z, src.radius + kCharacterRadius);
        Dump("Character", "at " + src.name);
        Line(std::string("click ") + kButton);
        Line("wait 0.5");
        Dump("Character", "harvesting " + src.name);
        Shot("harvest-" + src.name);
        Line("wait 0.25"); // the next swing: the tool shows from another side
        Shot("swing-" + src.name);
        std::ostringstream wait;
        wait << "wait " << src.kind->gatherTime - 0.75 + 0.25;
        Line(wait.str());
        Shot("pickups-" + src.name);
        Line("wait 1");
    }

    // Opens the bag, looks at the page it opens on, turns to the other one
    // and closes it.
    void Bag(const std::string& label, bool opensOnFirstPage) {
        Leg("open the bag: " + label);
        Line("click MenuGame/bInventory");
        Line("wait 1");
        Dump(kInventory, label + " page " + (opensOnFirstPage ? "1" : "2"));
        Shot(label + (opensOnFirstPage ? "-page1" : "-page2"));
        Line(std::string("click ") + kInventory + (opensOnFirstPage ? "/Panel/RightArrow" : "/Panel/LeftArrow"));
        Line("wait 0.6");
        Dump(kInventory, label + " page " + (opensOnFirstPage ? "2" : "1"));
        Shot(label + (opensOnFirstPage ? "-page2" : "-page1"));
        Line(std::string("click ") + kInventory + "/bInventoryExit");
        Line("wait 1");
    }

    std::string Script() const { return script_.str(); }
    const std::vector<std::string>& labels() const { return labels_; }
    double x() const { return x_; }
    double z() const { return z_; }

private:
    double s_;
    std::string shots_;
    int shotCount_ = 0;
    std::ostringstream script_;
    std::vector<std::string> labels_;
    double x_ = 0, z_ = 0; // where the character should stand; a fresh install starts it at the origin
};

class LoopPlay : public E2eTest, public ::testing::WithParamInterface<Screen> {
protected:
    // The leg a runner error stopped in: the last "# " comment before the
    // line the runner names.
    static std::string FailedLeg(const std::string& script, const std::string& err) {
        const std::size_t at = err.find("script.txt:");
        if (at == std::string::npos) return "";
        const int line = std::atoi(err.c_str() + at + 11);
        std::istringstream in(script);
        std::string l, leg;
        for (int n = 1; n < line && std::getline(in, l); ++n)
            if (l.rfind("# ", 0) == 0) leg = l.substr(2);
        return leg;
    }
    static const Json* Find(const Json& o, const std::function<bool(const Json&)>& match) {
        if (match(o)) return &o;
        if (o.contains("children"))
            for (const Json& c : o["children"])
                if (const Json* f = Find(c, match)) return f;
        return nullptr;
    }
    static const Json* Child(const Json& o, const std::string& path) {
        return Find(o, [&](const Json& c) { return c.value("path", "") == path; });
    }
    static Json Fields(const Json* o, const std::string& type) {
        if (o)
            for (const Json& c : o->value("components", Json::array()))
                if (c["type"] == type) return c["fields"];
        ADD_FAILURE() << "no " << type << " on " << (o ? o->value("path", "?") : "(missing object)");
        return Json::object();
    }
    static bool Active(const Json* o) { return o && o->value("active", false); }
    // The count a resource's cell shows, as text.
    static std::string Count(const Json& inventory, const std::string& resource) {
        const Json* cell = Find(inventory, [&](const Json& c) {
            for (const Json& comp : c.value("components", Json::array()))
                if (comp["type"] == "ResourceItem" && comp["fields"]["_nResouce"] == resource) return true;
            return false;
        });
        const Json* label = cell ? Child(*cell, (*cell)["path"].get<std::string>() + "/Content/Count/Label") : nullptr;
        return label ? Fields(label, "Text").value("text", "") : "(no cell for " + resource + ")";
    }
    static int CountOf(const Json& inventory, const std::string& resource) {
        const std::string text = Count(inventory, resource);
        EXPECT_FALSE(text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            << resource << " shows " << text;
        return std::atoi(text.c_str());
    }
    static double Scrolled(const Json& inventory) {
        return Fields(Child(inventory, std::string(kInventory) + "/Panel/Scrollbar"), "Scrollbar").value("value", -1.0);
    }
    static std::vector<Json> Named(const Json& builder, const std::string& name) {
        std::vector<Json> out;
        for (const Json& c : builder.value("children", Json::array()))
            if (c["name"] == name) out.push_back(c);
        return out;
    }
    // The lines of a site's cost panel, in order.
    static std::vector<std::string> CostLines(const Json& site) {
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
    static std::map<std::string, int> Stock(const Json& prefs) {
        std::map<std::string, int> out;
        for (const Json& r : Json::parse(prefs.value("RESOURCES1", "[]")))
            out[r["name"].get<std::string>()] = r["amount"].get<int>();
        return out;
    }
};

TEST_P(LoopPlay, WalkHarvestLookInTheBagBuildAHutDeliverAndFindItStored) {
    const Screen screen = GetParam();
    const std::map<std::string, Source> sources = SceneSources();
    ASSERT_FALSE(sources.empty()) << "no sources read from the main scene";
    auto source = [&](const std::string& name) {
        const auto it = sources.find(name);
        EXPECT_NE(it, sources.end()) << name << " is not in the main scene";
        return it == sources.end() ? Source{name, 0, 0, 1, &kKinds[0]} : it->second;
    };
    const char* keep = std::getenv("TH_LOOP_SHOTS");
    const std::string shots = keep && *keep ? std::string(keep) + "/" + screen.name : std::string();
    if (!shots.empty()) std::filesystem::create_directories(shots);

    // The hut costs 10 Log and 4 Stone; a tree gives 2 to 4 logs, a rock 2 or
    // 3 stones. Two trees and a rock can never pay it, so the first delivery
    // is always in part; five trees and two rocks always pay it in full.
    const std::vector<std::string> first = {"Flower1", "Tree1", "Rock3", "Tree8"};
    const std::vector<std::string> second = {"Tree7", "Tree9", "Tree2", "Rock2"};
    // The site goes six units north of the last tree of the first round: the
    // ghost appears under the builder camera, over the character, and a drag
    // of 420 reference pixels carries it there.
    const double siteX = -14, siteZ = 0, siteHalf = 1.45;

    Route r(screen, shots);
    r.Line("frames 10");
    r.Line("click MenuHome/bPlay");
    r.Line("frames 30");
    r.Shot("play");
    for (const std::string& name : first)
        r.Harvest(source(name));
    r.Bag("bag", true);

    r.Leg("build: the catalogue, a hut, its ghost dragged north, validated, Done");
    r.Line("click MenuGame/bConstruction");
    r.Line("wait 1.3"); // the catalogue up, the builder camera blended in
    r.Shot("catalogue");
    r.Line(std::string("click ") + kHut);
    r.Line("frames 5");
    r.Line("drag " + std::to_string(r.Px(624)) + " " + std::to_string(r.Px(1344)) + " " + std::to_string(r.Px(624)) +
           " " + std::to_string(r.Px(1344 + 420)) + " 0.5");
    r.Line("frames 5");
    r.Shot("ghost");
    r.Line("click UIPlacing/Canvas/Panel/bValidate");
    r.Line("wait 1");
    r.Dump("Builder", "placed");
    r.Line("click MenuGame/ContructionMenu/bConstructionExit");
    r.Line("wait 1.5"); // the catalogue down, the play camera back
    r.Shot("site");

    r.Leg("walk up to the site and deliver");
    r.WalkUpTo(siteX, siteZ, siteHalf + kCharacterRadius);
    r.Dump("Character", "at the site");
    r.Line(std::string("click ") + kButton);
    r.Line("frames 3");
    r.Dump("Builder", "paid in part");
    r.Shot("paid-in-part");
    r.Line("wait 0.5");

    for (const std::string& name : second)
        r.Harvest(source(name));
    r.Bag("bag again", false);
    // Back in front of the site's south face, and up to it.
    r.Leg("walk back to the site and deliver the rest");
    r.WalkTo(siteX, siteZ - siteHalf - 2.5);
    r.WalkUpTo(siteX, siteZ, siteHalf + kCharacterRadius);
    r.Dump("Character", "back at the site");
    r.Shot("before-the-last-delivery");
    r.Line(std::string("click ") + kButton);
    r.Line("frames 3");
    r.Dump("Builder", "built");
    r.Shot("building-grows");
    r.Line("wait 1");
    r.Shot("building");
    r.Line("pause");
    r.Dump("Builder", "paused");
    r.Prefs("stored");

    if (const char* out = std::getenv("TH_LOOP_SCRIPT"); out && *out) {
        std::filesystem::create_directories(out);
        std::ofstream(std::string(out) + "/loop-" + screen.name + ".txt") << r.Script();
    }
    const char* seed = std::getenv("TH_LOOP_SEED");
    const RunResult run = RunMain(r.Script(),
                                  {"--size", std::to_string(screen.width) + "x" + std::to_string(screen.height),
                                   "--seed", seed && *seed ? seed : kSeed},
                                  600);
    ASSERT_EQ(run.exitCode, 0) << "stopped in the leg: " << FailedLeg(r.Script(), run.err) << "\n" << run.err;
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), r.labels().size()) << run.err;
    std::map<std::string, Json> at;
    for (std::size_t i = 0; i < lines.size(); ++i)
        at[r.labels()[i]] = lines[i];

    // Every harvest: the source the character walked up to is its target; a
    // tap later the fill runs over the character, the tool of the source's
    // kind is in hand, and the character faces the source.
    for (const auto& round : {first, second}) {
        for (const std::string& name : round) {
            SCOPED_TRACE(name);
            const Source src = source(name);
            EXPECT_EQ(Fields(&at["at " + name], "Harvest")["_currentHarvertCollider"], "ResourceSpawner/" + name);
            const Json& h = at["harvesting " + name];
            EXPECT_NE(Fields(&h, "Harvest")["_harvestRoutine"], 0) << "harvesting";
            EXPECT_TRUE(Active(Child(h, "Character/HarvestFill"))) << "the fill shows";
            const double fill =
                Fields(Child(h, "Character/HarvestFill/Canvas/Fill"), "Image").value("fillAmount", -1.0);
            EXPECT_NEAR(fill, 0.5 / src.kind->gatherTime, 0.1) << "half a second into " << src.kind->gatherTime;
            for (const char* tool : {"Axe", "Pickaxe"}) {
                const bool held = Active(Child(h, std::string("Character/Model/Body/ArmR/HandR/") + tool));
                EXPECT_EQ(held, src.kind->tool && std::string(src.kind->tool) == tool) << tool;
            }
            const double yaw = h["rotation"][1].get<double>() * std::numbers::pi / 180;
            const double px = h["position"][0].get<double>(), pz = h["position"][2].get<double>();
            const double toX = src.x - px, toZ = src.z - pz;
            EXPECT_GT((std::sin(yaw) * toX + std::cos(yaw) * toZ) / std::hypot(toX, toZ), 0.9) << "facing the source";
        }
    }

    // The bag after the first round: the counts on page 1, the flowers on
    // page 2 after the right arrow; it reopens on page 2 the second time.
    const Json& bag1 = at["bag page 1"];
    const Json& bag2 = at["bag page 2"];
    EXPECT_EQ(Scrolled(bag1), 0.0);
    EXPECT_NEAR(Scrolled(bag2), 1.0, 1e-3) << "turned to the second page";
    const int log1 = CountOf(bag1, "Log"), stone1 = CountOf(bag1, "Stone"), flower = CountOf(bag2, "Flower");
    EXPECT_TRUE(log1 >= 4 && log1 <= 8) << log1 << " logs from two trees";
    EXPECT_TRUE(stone1 >= 2 && stone1 <= 3) << stone1 << " stones from a rock";
    EXPECT_TRUE(flower >= 1 && flower <= 2) << flower << " flowers from one";
    EXPECT_EQ(Count(bag1, "Plank"), "???") << "never gathered: locked";
    EXPECT_EQ(Count(bag2, "Lavender"), "???");

    // Placed where the ghost was dragged; walked up to; paid in part.
    const std::vector<Json> placed = Named(at["placed"], "HutSite");
    ASSERT_EQ(placed.size(), 1u) << at["placed"].dump().substr(0, 2000);
    EXPECT_NEAR(placed[0]["position"][0].get<double>(), siteX, 1e-4);
    EXPECT_NEAR(placed[0]["position"][2].get<double>(), siteZ, 1e-4);
    EXPECT_EQ(Fields(&placed[0], "ConstructionSite")["_amounts"], Json::parse("[10, 4]"));
    EXPECT_EQ(Fields(&at["at the site"], "Harvest")["_currentHarvertCollider"], "Builder/HutSite");
    const std::vector<Json> part = Named(at["paid in part"], "HutSite");
    ASSERT_EQ(part.size(), 1u) << "still a site";
    EXPECT_EQ(Fields(&part[0], "ConstructionSite")["_amounts"], Json::array({10 - log1, 4 - stone1}));
    EXPECT_EQ(CostLines(part[0]),
              (std::vector<std::string>{std::to_string(log1) + "/10", std::to_string(stone1) + "/4"}));

    // The bag after the second round, on page 2 first (where it was left),
    // then page 1: the flowers kept, the second round's logs and stones on
    // top of what the site did not take.
    const Json& again2 = at["bag again page 2"];
    const Json& again1 = at["bag again page 1"];
    EXPECT_NEAR(Scrolled(again2), 1.0, 1e-3) << "reopened where it was left";
    EXPECT_NEAR(Scrolled(again1), 0.0, 1e-3);
    EXPECT_EQ(CountOf(again2, "Flower"), flower);
    const int log2 = CountOf(again1, "Log"), stone2 = CountOf(again1, "Stone");
    EXPECT_TRUE(log2 >= 6 && log2 <= 12) << log2 << " logs from three trees";
    EXPECT_TRUE(stone2 >= 2 && stone2 <= 3) << stone2 << " stones from a rock";

    // The last delivery pays it: the hut grows in the site's place.
    EXPECT_EQ(Fields(&at["back at the site"], "Harvest")["_currentHarvertCollider"], "Builder/HutSite");
    EXPECT_TRUE(Named(at["built"], "HutSite").empty()) << "the site is gone";
    const std::vector<Json> huts = Named(at["paused"], "Hut");
    ASSERT_EQ(huts.size(), 1u) << at["paused"].dump().substr(0, 2000);
    EXPECT_EQ(huts[0]["position"], placed[0]["position"]);
    EXPECT_NEAR(huts[0]["scale"][0].get<double>(), 1.0, 1e-4) << "grown";

    // Stored at the pause: the hut, no site, and the stock short of the
    // price by exactly what was gathered.
    const Json& stored = at["stored"];
    const Json world = Json::parse(stored.value("CONSTRUCTIONS1", "[]"));
    ASSERT_EQ(world.size(), 1u) << stored.dump();
    EXPECT_EQ(world[0]["name"], "Hut");
    EXPECT_NEAR(world[0]["position"]["x"].get<double>(), siteX, 1e-4);
    EXPECT_NEAR(world[0]["position"]["z"].get<double>(), siteZ, 1e-4);
    EXPECT_EQ(Json::parse(stored.value("CONSTRUCTION_SITES1", "[]")), Json::array());
    const std::map<std::string, int> stock = Stock(stored);
    const int logs = log1 + log2, stones = stone1 + stone2; // gathered in all
    EXPECT_EQ(stock.count("Log") ? stock.at("Log") : 0, logs - 10) << logs << " logs gathered";
    EXPECT_EQ(stock.count("Stone") ? stock.at("Stone") : 0, stones - 4) << stones << " stones gathered";
    EXPECT_EQ(stock.count("Flower") ? stock.at("Flower") : 0, flower);
}

INSTANTIATE_TEST_SUITE_P(Screens, LoopPlay,
                         ::testing::Values(Screen{"1248x2688", 1248, 2688}, Screen{"624x1344", 624, 1344}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
} // namespace th::e2e
