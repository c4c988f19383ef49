// Harvesting each kind of source as a player does: walk up to a tree, a
// rock and a flower with the joystick, tap the interaction button when it
// shows, watch the harvest run with the right tool, and find the stock grown
// by what the source gave; the next launch has the same stock.
#include "Journey.h"

namespace th::e2e {
namespace {

struct Source {
    const char* path; // under ResourceSpawner
    glm::vec2 at;     // x, z
    float reach;      // how far short of its centre the character stops
    const char* resource;
    const char* tool; // the tool in the character's hand while harvesting, or ""
};

// One of each kind, on short legs across the plateau with nothing between
// them: a tree first (the longest walk, before anything grows back), then a
// rock and a flower close by.
const Source kSources[] = {
    {"Tree7", {-10, -10}, 1.1f, "Log", "Axe"},
    {"Rock2", {-4, -9}, 1.5f, "Stone", "Pickaxe"},
    {"Flower3", {-9, -5}, 1.1f, "Flower", ""},
};

constexpr const char* kTools = "Character/Model/Body/ArmR/HandR/";

class JourneyHarvest : public Journey {};

TEST_F(JourneyHarvest, ATreeARockAndAFlowerThroughTheInteractionButton) {
    Walker walk({0, 0});
    std::string script = "frames 10\nclick MenuHome/bPlay\nframes 10\ndump ResourceSpawner\n";
    for (const Source& s : kSources) {
        script += walk.To(s.at, s.reach) + "frames 2\n" + "dump ResourceSpawner/" + s.path +
                  "\n"                           // the source, before
                  "dump MenuGame/bInteraction\n" // shown
                  "click MenuGame/bInteraction\nframes 5\n"
                  "dump MenuGame/bInteraction\n" // hidden while harvesting
                  "dump Character\n"             // the tool in hand
                  "wait 5\n"
                  "dump ResourceSpawner\n" // gathered and replaced
                  "pause\nprefs\nresume\n";
    }
    script += "quit\n";
    const RunResult r = Play(script);
    const std::vector<Json> l = Records(r);
    constexpr std::size_t kLines = 6; // per source
    ASSERT_EQ(l.size(), 1 + kLines * std::size(kSources)) << r.err;
    // The island's sources standing.
    auto sources = [](const Json& spawner) {
        int n = 0;
        for (const Json& c : spawner["children"])
            for (const Json& comp : c["components"])
                n += c["active"].get<bool>() && comp["type"] == "RESGenerator";
        return n;
    };
    const int standing = sources(l[0]);
    EXPECT_GT(standing, 0);

    std::map<std::string, int> stock;
    for (std::size_t i = 0; i < std::size(kSources); ++i) {
        const Source& s = kSources[i];
        SCOPED_TRACE(s.path);
        const Json* at = &l[1 + kLines * i];
        const Json source = Fields(at[0], "RESGenerator");
        EXPECT_EQ(source["resource"], std::string("resources/") + s.resource);
        EXPECT_TRUE(at[1]["active"].get<bool>()) << "the button shows beside the source";
        EXPECT_FALSE(at[2]["active"].get<bool>()) << "and hides while it is harvested";
        for (const char* tool : {"Axe", "Pickaxe"}) {
            const Json* held = Find(at[3], std::string(kTools) + tool);
            ASSERT_NE(held, nullptr) << tool;
            EXPECT_EQ((*held)["active"].get<bool>(), std::string(tool) == s.tool) << tool;
        }
        // Gathered: nothing stands in its place any more, and another has
        // grown elsewhere.
        EXPECT_EQ(sources(at[4]), standing);
        for (const Json& c : at[4]["children"]) {
            const glm::vec3 p = Position(c);
            EXPECT_FALSE(c["active"].get<bool>() && glm::distance(glm::vec2(p.x, p.z), s.at) < 0.5f)
                << c["path"] << " still stands there";
        }
        // The stock grew by what a source of its kind gives (the range's
        // upper bound left out), and nothing else changed.
        const std::map<std::string, int> now = Stock(at[5]);
        const int gained =
            (now.count(s.resource) ? now.at(s.resource) : 0) - (stock.count(s.resource) ? stock.at(s.resource) : 0);
        EXPECT_GE(gained, source["_minResources"].get<int>()) << at[5].dump();
        EXPECT_LT(gained, source["_maxResources"].get<int>()) << at[5].dump();
        stock[s.resource] += gained;
        EXPECT_EQ(now, stock);
    }

    // The next launch has it all.
    const std::vector<Json> next = Records(Play("frames 10\npause\nprefs\nquit\n"));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(Stock(next[0]), stock);
}

} // namespace
} // namespace th::e2e
