// The bag during a play: opened from the HUD, it shows the stock an earlier
// session left on its first page, the locked resources hidden; the arrows
// turn to the second page; closed, a flower harvested, and opened again, it
// is where the player left it with the new count; and back to the first.
#include "Journey.h"

namespace th::e2e {
namespace {

const std::string kInventory = "MenuGame/Inventory";
const std::string kPages = kInventory + "/Panel/Scroll/Content/";

class JourneyInventory : public Journey {
protected:
    // What a cell shows: its name and count, or "locked".
    static std::string Cell(const Json& inventory, const std::string& page, const std::string& resource) {
        const Json* cell = Find(inventory, kPages + page + "/Grid/" + resource);
        if (!cell) return "missing";
        const Json* lock = Find(*cell, cell->value("path", "") + "/Content/IconLock");
        const Json* name = Find(*cell, cell->value("path", "") + "/Content/Name");
        const Json* count = Find(*cell, cell->value("path", "") + "/Content/Count/Label");
        if (!lock || !name || !count) return "incomplete";
        if ((*lock)["active"].get<bool>()) return "locked";
        return Fields(*name, "Text")["text"].get<std::string>() + " " +
               Fields(*count, "Text")["text"].get<std::string>();
    }
    // The cell's middle is on the screen (the pages slide sideways).
    static bool InView(const Json& inventory, const std::string& page, const std::string& resource) {
        const Json* cell = Find(inventory, kPages + page + "/Grid/" + resource);
        if (!cell) return false;
        const float x = Position(*cell).x;
        return x > 0 && x < 1248;
    }
    static bool Shown(const Json& inventory, const std::string& arrow) {
        const Json* a = Find(inventory, kInventory + "/Panel/" + arrow);
        return a && (*a)["active"].get<bool>();
    }
};

TEST_F(JourneyInventory, TheBagShowsTheStockAndPagesWithItsArrows) {
    Seed({{"RESOURCES1", R"([{"name":"Log","amount":8},{"name":"Stone","amount":5},{"name":"Flower","amount":3}])"}});
    const std::string dump = "dump " + kInventory + "\n";
    const std::vector<Json> l =
        Records(Play("frames 10\nclick MenuHome/bPlay\nframes 10\n"
                     "click MenuGame/bInventory\nwait 1\n" +
                     dump +                                                           // 0: open on the first page
                     "click " + kInventory + "/Panel/RightArrow\nwait 0.6\n" + dump + // 1: the second page
                     "click " + kInventory + "/bInventoryExit\nwait 1\n" + "dump MenuGame/bInventory\n" + // 2: closed
                     // A flower harvested while the bag is shut.
                     Walker({0, 0}).To({1, -6}, 1.1f) + "frames 2\nclick MenuGame/bInteraction\nwait 3\n" +
                     "pause\nprefs\nresume\n" +                                      // 3: the stock now
                     "click MenuGame/bInventory\nwait 1\n" + dump +                  // 4: reopened where it was left
                     "click " + kInventory + "/Panel/LeftArrow\nwait 0.6\n" + dump + // 5: back
                     "quit\n"));
    ASSERT_EQ(l.size(), 6u);

    EXPECT_TRUE(l[0]["active"].get<bool>());
    EXPECT_EQ(Cell(l[0], "Page0", "Log"), "Log 8");
    EXPECT_EQ(Cell(l[0], "Page0", "Stone"), "Stone 5");
    EXPECT_EQ(Cell(l[0], "Page0", "Plank"), "locked") << "none in the stock";
    EXPECT_EQ(Cell(l[0], "Page1", "Flower"), "Flower 3");
    EXPECT_TRUE(InView(l[0], "Page0", "Log"));
    EXPECT_FALSE(InView(l[0], "Page1", "Flower"));
    EXPECT_FALSE(Shown(l[0], "LeftArrow"));
    EXPECT_TRUE(Shown(l[0], "RightArrow"));

    EXPECT_TRUE(InView(l[1], "Page1", "Flower"));
    EXPECT_FALSE(InView(l[1], "Page0", "Log"));
    EXPECT_TRUE(Shown(l[1], "LeftArrow"));
    EXPECT_FALSE(Shown(l[1], "RightArrow"));

    EXPECT_TRUE(l[2]["active"].get<bool>()) << "the bag button is back";
    // Reopened on the page it was left on, with the count of now.
    const int flowers = Stock(l[3])["Flower"];
    EXPECT_GT(flowers, 3) << "the flower was harvested";
    EXPECT_TRUE(InView(l[4], "Page1", "Flower"));
    EXPECT_EQ(Cell(l[4], "Page1", "Flower"), "Flower " + std::to_string(flowers));
    EXPECT_EQ(Cell(l[4], "Page0", "Log"), "Log 8");
    EXPECT_TRUE(Shown(l[4], "LeftArrow"));

    EXPECT_TRUE(InView(l[5], "Page0", "Log"));
    EXPECT_FALSE(Shown(l[5], "LeftArrow"));
    EXPECT_TRUE(Shown(l[5], "RightArrow"));
}

} // namespace
} // namespace th::e2e
