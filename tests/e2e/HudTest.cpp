// The in-game HUD of the shipped main scene through the real binary, by
// clicks only, on a half-size screen with the advert banner showing: Build
// slides the catalogue up and Done slides it away; the bag flies to the
// centre and opens the inventory, whose close button brings it back.
// TH_HUD_SHOTS keeps the screenshots (mid-transition too) in a folder.
#include <cstdlib>
#include <string>

#include "Harness.h"

namespace th::e2e {
namespace {

class HudPlay : public E2eTest {
protected:
    static double Y(const Json& o) { return o.at("position").at(1).get<double>(); }
    static bool Active(const Json& o) { return o.at("active").get<bool>(); }
};

TEST_F(HudPlay, BuildAndDoneThenTheBagAndClose) {
    const char* keep = std::getenv("TH_HUD_SHOTS");
    const std::string shots = keep && *keep ? std::string(keep) : dir().string();
    const RunResult r = RunMain("frames 10\n"
                                "click MenuHome/bPlay\n"
                                "frames 30\n"
                                "click MenuGame/bConstruction\n"
                                "wait 0.15\n"
                                "screenshot " +
                                    shots + "/catalogue-rising.png\n" +
                                    "wait 0.5\n"
                                    "screenshot " +
                                    shots + "/catalogue.png\n" +
                                    "dump MenuGame/ContructionMenu\n" // 0: open
                                    "dump Player\n"                   // 1: Build
                                    "click MenuGame/ContructionMenu/bConstructionExit\n"
                                    "wait 0.5\n"
                                    "dump MenuGame/ContructionMenu\n" // 2: gone
                                    "dump Player\n"                   // 3: Base
                                    "click MenuGame/bInventory\n"
                                    "wait 0.35\n"
                                    "screenshot " +
                                    shots + "/bag-flying.png\n" +
                                    "dump MenuGame/RoundEffect\n" // 4: on its way
                                    "wait 0.6\n"
                                    "screenshot " +
                                    shots + "/inventory.png\n" +
                                    "dump MenuGame/Inventory\n" // 5: open
                                    "click MenuGame/Inventory/bInventoryExit\n"
                                    "wait 0.45\n"
                                    "screenshot " +
                                    shots + "/bag-returning.png\n" +
                                    "wait 0.5\n"
                                    "dump MenuGame/bInventory\n"   // 6: back
                                    "dump MenuGame/RoundEffect\n", // 7: at rest
                                {"--size", "624x1344", "--ads", "fill"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> d = r.Lines();
    ASSERT_EQ(d.size(), 8u) << r.err;

    EXPECT_TRUE(Active(d[0]));
    EXPECT_NEAR(Y(d[0]), 672.0, 1e-3) << "half the height";
    EXPECT_EQ(FieldsOf(d[1], "Player")["mode"], "Build");
    EXPECT_FALSE(Active(d[2]));
    EXPECT_NEAR(Y(d[2]), 268.0, 1e-3) << "a fifth of 1344, whole";
    EXPECT_EQ(FieldsOf(d[3], "Player")["mode"], "Base");

    EXPECT_TRUE(Active(d[4]));
    EXPECT_LT(Y(d[4]), 1344.0 - 95.0 + 1.0) << "left the bag";
    EXPECT_GT(Y(d[4]), 672.0) << "not at the centre yet";
    EXPECT_TRUE(Active(d[5]));
    // Dumps give world scales: full size is the half-size canvas's own 0.5.
    EXPECT_NEAR(d[5].at("scale").at(0).get<double>(), 0.5, 1e-4) << "grown to full size";

    EXPECT_TRUE(Active(d[6]));
    EXPECT_FALSE(Active(d[7]));
    EXPECT_NEAR(d[7].at("scale").at(0).get<double>(), 0.5, 1e-4) << "back to full size";
}

} // namespace
} // namespace th::e2e
