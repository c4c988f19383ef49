// The shipped main scene through the real binary and real input only: a
// drag walks the character to a tree, a tap on the interaction button runs
// the harvest, and the pickups fill the stock.
#include <nlohmann/json.hpp>

#include "Harness.h"

namespace th::e2e {
namespace {

class HarvestInput : public E2eTest {};

TEST_F(HarvestInput, WalkToATreeTapAndTheStockGrows) {
    const RunResult run = RunMain("frames 10\n"
                                  "click MenuHome/bPlay\n"
                                  "frames 30\n"
                                  // left, then up the screen: to the tree at (-8, 10)
                                  "touch down 0 624 1000\nframes 1\ntouch move 0 524 1000\nwait 1.75\ntouch up 0\n"
                                  "frames 5\n"
                                  "touch down 0 624 1000\nframes 1\ntouch move 0 624 1100\nwait 1.9\ntouch up 0\n"
                                  "frames 20\n"
                                  "dump Character\n"
                                  "click MenuGame/bInteraction\n"
                                  "wait 0.5\n"
                                  "dump Character\n"
                                  "wait 3\n"
                                  "dump Character\n"
                                  "pause\n"
                                  "prefs\n"
                                  "resume\n"
                                  "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json> lines = run.Lines();
    ASSERT_EQ(lines.size(), 4u) << run.out;
    auto harvest = [](const Json& dump) {
        for (const Json& c : dump["components"])
            if (c["type"] == "Harvest") return c["fields"];
        return Json();
    };
    EXPECT_EQ(harvest(lines[0])["_currentHarvertCollider"], "ResourceSpawner/Tree0") << "walked up to the tree";
    EXPECT_NE(harvest(lines[1])["_harvestRoutine"], 0) << "harvesting after the tap";
    EXPECT_EQ(harvest(lines[2])["_harvestRoutine"], 0) << "done";
    const Json stock = Json::parse(lines[3]["RESOURCES1"].get<std::string>());
    ASSERT_EQ(stock.size(), 1u) << stock.dump();
    EXPECT_EQ(stock[0]["name"], "Log");
    EXPECT_GE(stock[0]["amount"].get<int>(), 2);
    EXPECT_LE(stock[0]["amount"].get<int>(), 4);
}

} // namespace
} // namespace th::e2e
