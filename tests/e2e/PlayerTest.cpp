// The shipped main scene through the real binary: a drag walks the
// character, a release stops it, Space switches to building and back (with
// the pinch in between), and a pause keeps where the character stood.
#include <cmath>

#include <nlohmann/json.hpp>

#include "Harness.h"

namespace th::e2e {
namespace {

class PlayerPlay : public E2eTest {
protected:
    static Json At(const Json& j, int i) { return j.at(static_cast<std::size_t>(i)); }
    static double X(const Json& o) { return At(o["position"], 0).get<double>(); }
    static double Y(const Json& o) { return At(o["position"], 1).get<double>(); }
    static double Z(const Json& o) { return At(o["position"], 2).get<double>(); }
    // A descendant of a dumped object by its path.
    static const Json* Child(const Json& o, const std::string& path) {
        if (o["path"] == path) return &o;
        if (o.contains("children"))
            for (const Json& c : o["children"])
                if (const Json* f = Child(c, path)) return f;
        return nullptr;
    }
    static const Json& Component(const Json& o, const std::string& type) {
        for (const Json& c : o["components"])
            if (c["type"] == type) return c;
        ADD_FAILURE() << "no " << type << " on " << o["path"];
        static const Json none = Json::object();
        return none;
    }
    static double Field(const Json& o, const std::string& type, const std::string& field) {
        return Component(o, type)["fields"][field].get<double>();
    }
    // The left leg's swing: the walk clip turns the hip, idle leaves it.
    static double Leg(const Json& character) {
        const Json* leg = Child(character, "Character/Model/LegL");
        EXPECT_NE(leg, nullptr);
        return leg ? At((*leg)["rotation"], 0).get<double>() : 0;
    }
};

TEST_F(PlayerPlay, DragWalksReleaseStopsSpaceBuildsAndAPauseKeepsThePlace) {
    const RunResult run = RunMain("frames 10\n"
                                  "click MenuHome/bPlay\n"
                                  "frames 60\n"
                                  "dump Character\n" // 0: standing
                                  "touch down 1 400 900\n"
                                  "frames 2\n"
                                  "touch move 1 700 900\n" // to the right: +x on the ground
                                  "frames 20\n"
                                  "dump Character\n" // 1
                                  "dump Player/Joystick/Bg\n"
                                  "frames 5\n"
                                  "dump Character\n" // 3: legs swung on
                                  "frames 25\n"
                                  "dump Character\n" // 4: half a second after 1
                                  "touch up 1\n"
                                  "frames 2\n"
                                  "dump Character\n" // 5
                                  "frames 30\n"
                                  "dump Character\n" // 6
                                  "frames 5\n"
                                  "dump Character\n" // 7
                                  "key space\n"
                                  "frames 30\n"
                                  "dump CurvedWorld\n" // 8: mid blend
                                  "frames 70\n"
                                  "dump Player\n"      // 9
                                  "dump Cam\n"         // 10
                                  "dump CurvedWorld\n" // 11
                                  "dump \"Main Camera\"\n"
                                  "pinch 624 1344 300 340 0.2\n"
                                  "frames 2\n"
                                  "dump Cam/vCamBuilder\n" // 13: spread, lower
                                  "pinch 624 1344 300 280 0.2\n"
                                  "frames 2\n"
                                  "dump Cam/vCamBuilder\n" // 14: pinched, higher
                                  "pinch 624 1344 200 1000 1\n"
                                  "frames 2\n"
                                  "dump Cam/vCamBuilder\n" // 15: far spread, at the floor
                                  "key space\n"
                                  "frames 100\n"
                                  "dump Player\n"      // 16
                                  "dump CurvedWorld\n" // 17
                                  "dump Cam\n"         // 18
                                  "pause\n"
                                  "dump Character\n" // 19
                                  "resume\n"
                                  "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json> d = run.Lines();
    ASSERT_EQ(d.size(), 20u) << run.out;

    // Walking: along +x at its speed (4.5 a second), the legs swinging.
    EXPECT_NEAR(X(d[4]) - X(d[1]), 4.5 * 0.5, 0.1);
    EXPECT_NEAR(Z(d[4]) - Z(d[1]), 0.0, 0.05);
    EXPECT_NEAR(Y(d[4]), 2.0, 0.05) << "on the plateau";
    EXPECT_NEAR(Leg(d[0]), Leg(d[7]), 0.5) << "standing legs at rest";
    EXPECT_GT(std::abs(Leg(d[3]) - Leg(d[1])) + std::abs(Leg(d[4]) - Leg(d[3])), 5.0) << "the walk clip plays";
    EXPECT_NEAR(At(d[4]["rotation"], 1).get<double>(), 90.0, 1.0) << "facing where it walks";
    EXPECT_TRUE(d[2]["active"].get<bool>()) << "the joystick's base shows under the finger";

    // Released: stopped dead, where it stood.
    EXPECT_NEAR(X(d[6]), X(d[5]), 0.01);
    EXPECT_NEAR(Z(d[6]), Z(d[5]), 0.01);
    EXPECT_NEAR(Leg(d[6]), Leg(d[7]), 0.5) << "idle";

    // Build: joystick off, pinch on, the bend flattening, the builder camera
    // live 35 above the character.
    const double size = Field(d[8], "CurvedWorldController", "curvatureSize");
    EXPECT_GT(size, 0.2);
    EXPECT_LT(size, 3.3);
    EXPECT_FALSE(Component(d[9], "Joystick")["enabled"].get<bool>());
    EXPECT_TRUE(Component(d[9], "ScaleController")["enabled"].get<bool>());
    EXPECT_EQ(Component(d[9], "Player")["fields"]["mode"], "Build");
    const Json* builder = Child(d[10], "Cam/vCamBuilder");
    ASSERT_NE(builder, nullptr);
    EXPECT_TRUE(Component(*builder, "VirtualCamera")["enabled"].get<bool>());
    EXPECT_NEAR(X(*builder), X(d[7]), 0.01);
    EXPECT_NEAR(Y(*builder), 35.0, 1e-3);
    EXPECT_NEAR(Z(*builder), Z(d[7]), 0.01);
    EXPECT_EQ(Field(d[11], "CurvedWorldController", "curvatureSize"), 0.0);
    EXPECT_EQ(Field(d[11], "CurvedWorldController", "curvatureOffset"), 0.0);
    EXPECT_NEAR(Y(d[12]), 35.0, 0.05) << "the main camera is at the builder camera";
    EXPECT_NEAR(X(d[12]), X(d[7]), 0.05);

    // The pinch: spreading lowers, pinching raises, within 25..45.
    EXPECT_LT(Y(d[13]), 35.0);
    EXPECT_GE(Y(d[13]), 25.0);
    EXPECT_GT(Y(d[14]), Y(d[13]));
    EXPECT_LE(Y(d[14]), 45.0);
    EXPECT_EQ(Y(d[15]), 25.0);

    // Back in Base: the joystick on, the pinch off, the bend as the scene
    // set it, the play camera live.
    EXPECT_TRUE(Component(d[16], "Joystick")["enabled"].get<bool>());
    EXPECT_FALSE(Component(d[16], "ScaleController")["enabled"].get<bool>());
    EXPECT_EQ(Component(d[16], "Player")["fields"]["mode"], "Base");
    EXPECT_NEAR(Field(d[17], "CurvedWorldController", "curvatureSize"), 3.5, 1e-4);
    EXPECT_NEAR(Field(d[17], "CurvedWorldController", "curvatureOffset"), 10.0, 1e-4);
    EXPECT_FALSE(Component(*Child(d[18], "Cam/vCamBuilder"), "VirtualCamera")["enabled"].get<bool>());

    // The next launch starts the character where the pause found it.
    const RunResult next = RunMain("frames 2\ndump Character\nquit\n");
    ASSERT_EQ(next.exitCode, 0) << next.err;
    const Json again = next.Lines().at(0);
    EXPECT_NEAR(X(again), X(d[19]), 1e-3);
    EXPECT_NEAR(Z(again), Z(d[19]), 1e-3);
    EXPECT_GT(X(again), 2.0) << "not the default start";
}

} // namespace
} // namespace th::e2e
