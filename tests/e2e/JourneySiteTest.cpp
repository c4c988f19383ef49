// Raising a building as a player does: Build on the HUD, the Decorations
// tab, a Fence dragged beside the character and validated, Done; then at the
// site the interaction button hands over what the stock holds, a tree
// harvested gives the rest, a second tap pays it off and the Fence stands;
// the next launch has it.
#include "Journey.h"

namespace th::e2e {
namespace {

const std::string kMenu = "MenuGame/ContructionMenu";
const std::string kPanel = "UIPlacing/Canvas/Panel";

class JourneySite : public Journey {};

TEST_F(JourneySite, AFenceFromTheCatalogueToTheFinishedBuilding) {
    // An earlier session's 4 Log; the Fence costs 6.
    Seed({{"RESOURCES1", R"([{"name":"Log","amount":4}])"}});
    const std::string toCatalogue =
        "frames 10\nclick MenuHome/bPlay\nframes 10\nclick MenuGame/bConstruction\nwait 2\n";

    // Where the ghost shows and where to drag it: asked of the builder camera once.
    const std::vector<Json> look = Records(Play(toCatalogue + "dump \"Main Camera\"\nquit\n"));
    ASSERT_EQ(look.size(), 1u);
    auto at = [&](glm::vec3 world) {
        const std::optional<glm::vec2> p = OnScreen(look[0], world);
        EXPECT_TRUE(p.has_value());
        return p.value_or(glm::vec2(0));
    };
    const glm::vec3 site{3, 2, 0};
    const glm::vec2 tree{17, -4}; // ResourceSpawner/Tree10
    Walker walk({0, 0});
    // Each leg is planned from where the one before ends, so in order.
    std::string script =
        toCatalogue + "click " + kMenu + "/Panel/Tabs/TabDecorations\nframes 2\n" + "click " + kMenu +
        "/Panel/Scroll/PageDecorations/Fence\nframes 5\n" + "dump Placer\n" + // 0: the ghost at the centre
        DragCommand(at({0, 2, 0}), at(site), 0.4) + "frames 2\nclick " + kPanel + "/bValidate\nwait 1\nclick " + kMenu +
        "/bConstructionExit\nwait 1.5\n" + "dump Builder\n"; // 1: the site
    script += walk.To({site.x, site.z}, 1.6f);
    script += "frames 2\nclick MenuGame/bInteraction\nframes 2\n"
              "dump Builder\npause\nprefs\nresume\n"; // 2, 3: paid in part
    script += walk.To({2, -3.5f}, 0);                 // round the site, not through it
    script += walk.To(tree, 1.1f);
    script += "frames 2\nclick MenuGame/bInteraction\nwait 5\n";
    script += walk.To({site.x, site.z}, 1.6f);
    script += "frames 2\nclick MenuGame/bInteraction\nwait 1\n"
              "dump Builder\npause\nprefs\nresume\nquit\n"; // 4, 5: built
    const RunResult r = Play(script);
    const std::vector<Json> l = Records(r);
    ASSERT_EQ(l.size(), 6u) << r.err;

    // The ghost, then its site beside the character, the whole price to pay.
    ASSERT_EQ(Named(l[0], "Fence").size(), 1u) << l[0].dump().substr(0, 800);
    const std::vector<Json> placed = Named(l[1], "FenceSite");
    ASSERT_EQ(placed.size(), 1u) << l[1].dump().substr(0, 800);
    const glm::vec3 where = Position(placed[0]);
    EXPECT_NEAR(where.x, site.x, 1e-3);
    EXPECT_NEAR(where.z, site.z, 1e-3);
    EXPECT_EQ(Fields(placed[0], "ConstructionSite")["_amounts"], Json::parse("[6]"));

    // One tap hands over the 4 Log of the stock.
    const std::vector<Json> part = Named(l[2], "FenceSite");
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(Fields(part[0], "ConstructionSite")["_amounts"], Json::parse("[2]"));
    EXPECT_EQ(Stock(l[3])["Log"], 0) << l[3].value("RESOURCES1", "");

    // After a tree, the second tap pays it off: the Fence stands in its place.
    EXPECT_TRUE(Named(l[4], "FenceSite").empty());
    const std::vector<Json> fence = Named(l[4], "Fence");
    ASSERT_EQ(fence.size(), 1u) << l[4].dump().substr(0, 800);
    EXPECT_NEAR(Position(fence[0]).x, where.x, 1e-3);
    EXPECT_NEAR(Position(fence[0]).z, where.z, 1e-3);
    const int left = Stock(l[5])["Log"];
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 1) << "a tree gives 2 or 3, the Fence took 2 of them";
    EXPECT_EQ(l[5].value("CONSTRUCTION_SITES1", ""), "[]");
    EXPECT_EQ(Json::parse(l[5].value("CONSTRUCTIONS1", "[]")).size(), 1u);

    // The next launch has the Fence.
    const std::vector<Json> next = Records(Play("frames 10\ndump Builder\nquit\n"));
    ASSERT_EQ(next.size(), 1u);
    ASSERT_EQ(Named(next[0], "Fence").size(), 1u);
    EXPECT_NEAR(Position(Named(next[0], "Fence")[0]).x, where.x, 1e-3);
    EXPECT_TRUE(Named(next[0], "FenceSite").empty());
}

} // namespace
} // namespace th::e2e
