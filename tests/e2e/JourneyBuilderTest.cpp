// Builder mode on a world an earlier session left: the player picks up what
// stands there with a finger, moves it over the grid, turns it, validates,
// cancels, tries to put it down on another building, leaves builder mode
// while holding it, and trashes a site; the next launch finds the world as
// the player left it (on the reference screen and on a phone of another
// shape). Every step is a touch, a click or a key.
#include "Journey.h"

namespace th::e2e {
namespace {

constexpr const char* kPanel = "UIPlacing/Canvas/Panel";

// Two buildings and a site, on free ground of the plateau around the start.
const char* kBuildings = R"([{"name":"Hut","position":{"x":4,"y":2,"z":3},"rotation":{"x":0,"y":0,"z":0}},
                             {"name":"Well","position":{"x":-4,"y":2,"z":3},"rotation":{"x":0,"y":90,"z":0}}])";
const char* kSites = R"([{"site":"HouseSite","name":"House","position":{"x":-1,"y":2,"z":-3},
                          "rotation":{"x":0,"y":0,"z":0},"costs":[5,6,7]}])";

// Into a play and up to the builder camera, settled.
const char* kToBuilder = "frames 10\n"
                         "click MenuHome/bPlay\n"
                         "frames 10\n"
                         "key space\n"
                         "wait 2\n";

// The reference screen, and a phone of another shape.
struct ScreenSize {
    const char* arg;
    glm::vec2 size;
};
const ScreenSize kScreens[] = {{"1248x2688", {1248, 2688}}, {"1080x1920", {1080, 1920}}};

class JourneyBuilder : public Journey {
protected:
    // The first mesh renderer's materials of a dumped object, depth first:
    // the one the placer tints.
    static Json Tint(const Json& o) {
        for (const Json& c : o["components"])
            if (c["type"] == "MeshRenderer") return c["fields"]["materials"];
        for (const Json& ch : o["children"]) {
            Json t = Tint(ch);
            if (!t.is_null()) return t;
        }
        return Json();
    }
    static Json One(const Json& builder, const std::string& name) {
        const std::vector<Json> found = Named(builder, name);
        EXPECT_EQ(found.size(), 1u) << name << " in " << builder.dump().substr(0, 1500);
        return found.empty() ? Json{{"position", {0, 0, 0}}, {"rotation", {0, 0, 0}}} : found.front();
    }
    void PickUpMoveTurnValidateCancelTrash(const ScreenSize& screen);
    static void ExpectAt(const Json& o, glm::vec3 at, float yaw) {
        const glm::vec3 p = Position(o);
        EXPECT_NEAR(p.x, at.x, 1e-3) << o["name"];
        EXPECT_NEAR(p.y, at.y, 1e-3) << o["name"];
        EXPECT_NEAR(p.z, at.z, 1e-3) << o["name"];
        EXPECT_TRUE(SameAngle(Rotation(o).y, yaw)) << o["name"] << " turned " << Rotation(o).y << ", not " << yaw;
    }
};

TEST_F(JourneyBuilder, PickUpMoveTurnValidateCancelTrashAndTheNextLaunchFindsItSo) {
    for (const ScreenSize& screen : kScreens) {
        SCOPED_TRACE(screen.arg);
        std::filesystem::remove_all(dataDir());
        PickUpMoveTurnValidateCancelTrash(screen);
    }
}

void JourneyBuilder::PickUpMoveTurnValidateCancelTrash(const ScreenSize& screen) {
    const std::vector<std::string> size = {"--size", screen.arg};
    Seed({{"CONSTRUCTIONS1", kBuildings}, {"CONSTRUCTION_SITES1", kSites}});

    // Look at the island from the builder camera, to know where to touch.
    const std::vector<Json> look = Records(Play(std::string(kToBuilder) + "dump \"Main Camera\"\nquit\n", size));
    ASSERT_EQ(look.size(), 1u);
    const Json& camera = look[0];
    auto at = [&](glm::vec3 world) {
        const std::optional<glm::vec2> p = OnScreen(camera, world, screen.size);
        EXPECT_TRUE(p.has_value());
        return p.value_or(glm::vec2(0));
    };
    const glm::vec3 hut{4, 2, 3}, well{-4, 2, 3}, site{-1, 2, -3};
    const glm::vec3 hutMoved = hut + glm::vec3(2, 0, 0);

    const std::string look2 = "dump Placer\ndump UIPlacing\n";
    const std::string panel = std::string("click ") + kPanel;
    const RunResult r = Play(
        std::string(kToBuilder) +
            // Pick the Hut up and move it two cells to the right.
            DragCommand(at(hut), at(hutMoved), 0.5) + "frames 2\n" + look2 +                                   // 0, 1
            panel + "/bTurn\nwait 0.5\n" + panel + "/bValidate\nwait 1\n" + "dump Builder\ndump UIPlacing\n" + // 2, 3
            // The Well dropped onto the Hut: refused, back where it stood.
            DragCommand(at(well), at(hutMoved), 0.6) + "frames 2\n" + look2 + // 4, 5
            panel + "/bValidate\nwait 1\ndump Builder\n" +                    // 6
            // The Well moved, then cancelled.
            DragCommand(at(well), at(well + glm::vec3(0, 0, 3)), 0.4) + "frames 2\n" + "dump Placer\n" + // 7
            panel + "/bCancel\nwait 1\ndump Builder\n" +                                                 // 8
            // The Hut moved, and builder mode left while it is held.
            DragCommand(at(hutMoved), at(hutMoved + glm::vec3(0, 0, -3)), 0.4) + "frames 2\n" +
            "key space\nwait 1\ndump Builder\ndump Placer\n" + // 9, 10
            // Back up, and the site trashed.
            "key space\nwait 2\n" + DragCommand(at(site), at(site + glm::vec3(1, 0, 0)), 0.3) + "frames 2\n" + panel +
            "/bTrash\nframes 2\ndump Builder\ndump UIPlacing\n" + // 11, 12
            "pause\nprefs\n"                                      // 13
            "crash\n",
        size);
    const std::vector<Json> l = Records(r, 86);
    ASSERT_EQ(l.size(), 14u) << r.err;

    // Held: the Hut on the placer, tinted as placeable, the panel shown.
    EXPECT_EQ(Named(l[0], "Hut").size(), 1u) << "the placer carries it";
    ExpectAt(l[0], hutMoved, 0);
    EXPECT_EQ(Tint(One(l[0], "Hut")), Json::array({"materials/PlaceValid"}));
    EXPECT_TRUE(l[1]["active"].get<bool>());
    // Turned a quarter and put down where it was dragged, the panel gone.
    ExpectAt(One(l[2], "Hut"), hutMoved, 270);
    EXPECT_NE(Tint(One(l[2], "Hut")), Json::array({"materials/PlaceValid"})) << "its own materials back";
    EXPECT_FALSE(l[3]["active"].get<bool>());

    // The Well over the Hut is tinted as blocked, and validating puts it back.
    ExpectAt(l[4], hutMoved, 90);
    EXPECT_EQ(Tint(One(l[4], "Well")), Json::array({"materials/PlaceInvalid"}));
    ExpectAt(One(l[6], "Well"), well, 90);
    ExpectAt(One(l[6], "Hut"), hutMoved, 270);

    // Moved and cancelled: where it stood.
    EXPECT_NEAR(Position(l[7]).z, well.z + 3, 1e-3) << "it was moved";
    ExpectAt(One(l[8], "Well"), well, 90);

    // Leaving builder mode with the Hut held puts it back, and lets go of it.
    ExpectAt(One(l[9], "Hut"), hutMoved, 270);
    EXPECT_TRUE(l[10].value("children", Json::array()).empty()) << "nothing left on the placer";

    // Trashed: the site is gone from the world and from the save.
    EXPECT_TRUE(Named(l[11], "HouseSite").empty());
    EXPECT_FALSE(l[12]["active"].get<bool>());
    EXPECT_EQ(l[13].value("CONSTRUCTION_SITES1", ""), "[]");
    const Json saved = Json::parse(l[13].value("CONSTRUCTIONS1", "[]"));
    ASSERT_EQ(saved.size(), 2u) << saved.dump();

    // The next launch: the world as the player left it.
    const std::vector<Json> next = Records(Play("frames 10\ndump Builder\n", size));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].value("children", Json::array()).size(), 2u) << next[0].dump().substr(0, 1500);
    ExpectAt(One(next[0], "Hut"), hutMoved, 270);
    ExpectAt(One(next[0], "Well"), well, 90);
}

TEST_F(JourneyBuilder, GhostsFromTheCatalogueCancelledTrashedAndValidated) {
    const std::string menu = "MenuGame/ContructionMenu/Panel/Scroll/PageBuildings/";
    const std::string panel = std::string("click ") + kPanel;
    // Build on the HUD: builder mode and the catalogue; a card puts its
    // ghost in the middle of the screen.
    const std::vector<Json> l = Records(Play("frames 10\nclick MenuHome/bPlay\nframes 10\n"
                                             "click MenuGame/bConstruction\nwait 2\n"
                                             "click " +
                                             menu +
                                             "Hut\nframes 5\n"
                                             "dump Placer\n" + // 0: a Hut ghost
                                             panel +
                                             "/bCancel\nwait 0.5\n"
                                             "dump Placer\ndump Builder\n" // 1, 2: shrunk away
                                             "click " +
                                             menu + "House\nframes 5\n" + panel +
                                             "/bTrash\nframes 2\n"
                                             "dump Placer\ndump Builder\n" // 3, 4: trashed
                                             "click " +
                                             menu + "Hut\nframes 5\n" + panel + "/bTurn\nwait 0.5\n" + panel +
                                             "/bValidate\nwait 1\n"
                                             "dump Builder\n" // 5: a site
                                             "click MenuGame/ContructionMenu/bConstructionExit\nwait 1\n"
                                             "pause\nprefs\ncrash\n"), // 6
                                        86);
    ASSERT_EQ(l.size(), 7u);

    // The ghost on the placer, on the grid under the middle of the screen
    // (the builder camera looks straight down at the character).
    const Json ghost = One(l[0], "Hut");
    const glm::vec3 g = Position(ghost);
    EXPECT_NEAR(g.x, std::round(g.x), 1e-4);
    EXPECT_NEAR(g.z, std::round(g.z), 1e-4);
    EXPECT_LT(glm::length(glm::vec2(g.x, g.z)), 1.5f) << "where the character stands";
    EXPECT_EQ(Tint(ghost), Json::array({"materials/PlaceValid"}));

    // Cancelled and trashed ghosts leave nothing behind, on the placer or
    // in the world.
    for (std::size_t i : {1u, 2u, 3u, 4u})
        EXPECT_TRUE(l[i].value("children", Json::array()).empty()) << l[i].dump().substr(0, 800);

    // Validated: a Hut site where the ghost was, turned as it was, with the
    // whole price to pay, and saved so.
    ExpectAt(One(l[5], "HutSite"), g, 270);
    EXPECT_EQ(Fields(One(l[5], "HutSite"), "ConstructionSite")["_amounts"], Json::parse("[10, 4]"));
    EXPECT_EQ(l[6].value("CONSTRUCTIONS1", ""), "[]");
    const Json sites = Json::parse(l[6].value("CONSTRUCTION_SITES1", "[]"));
    ASSERT_EQ(sites.size(), 1u) << sites.dump();
    EXPECT_EQ(sites[0]["site"], "HutSite");
    EXPECT_EQ(sites[0]["costs"], Json::parse("[10, 4]"));
}

} // namespace
} // namespace th::e2e
