// Bad files on the command line: a scene that cannot be read and a script
// that is no file end the run with exit 1 and the reason, before the game
// plays (or writes) anything.
#include "Harness.h"

namespace th::e2e {
namespace {

using ::testing::HasSubstr;

class BadInput : public E2eTest {
protected:
    RunResult RunScene(const std::string& sceneText, const std::string& script = "frames 2\n") {
        const auto scene = dir() / "Bad.json";
        WriteFile(scene, sceneText);
        WriteFile(scriptPath(), script);
        RunSpec launch;
        launch.args = {"--headless", "--data-dir", dataDir(), "--scene", scene.string(), "--script", scriptPath()};
        return RunBinary(launch);
    }
};

TEST_F(BadInput, AnUnreadableSceneExitsOneWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"{ \"objects\": [ { \"name\": ", "Bad.json: (root): expected valid JSON, got parse error at line 1"},
        {"1e311", "Bad.json: (root): expected valid JSON, got number overflow parsing '1e311'"},
        {"{\"objects\": 3}", "Bad.json: (root): expected {\"objects\": [...]} or an array of objects, got"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         "Bad.json: (root): expected JSON nested at most 256 levels deep"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunScene(c.text, "frames 2\ndump\n");
        EXPECT_EQ(r.exitCode, 1) << c.text << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.reason)) << c.text;
        EXPECT_THAT(r.err, HasSubstr("cannot be loaded")) << c.text;
        EXPECT_EQ(r.out, "") << "no frame ran: " << c.text;
    }
}

TEST_F(BadInput, ABadFieldStillRunsTheScene) {
    // Bad data inside a readable scene is reported and the rest plays.
    const RunResult r = RunScene(R"({"objects": [{"name": "Probe", "position": "up",
                                  "components": [{"type": "InputProbe"}]}]})",
                                 "frames 1\ndump Probe\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Bad.json: Probe/position: expected an array of 3 numbers, got \"up\""));
    ASSERT_EQ(r.Lines().size(), 1u);
    EXPECT_EQ(r.Lines()[0]["name"], "Probe");
}

TEST_F(BadInput, AScriptThatIsAFolderExitsOneBeforeTheScene) {
    const auto folder = dir() / "scripts";
    std::filesystem::create_directories(folder);
    RunSpec launch;
    launch.args = {"--headless", "--data-dir",   dataDir(), "--scene", ScenePath("Probe.json"),
                   "--script",   folder.string()};
    const RunResult r = RunBinary(launch);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("cannot read the script " + folder.string() + ": it is a directory"));
    // The scene never started, so its quit handlers wrote nothing.
    const Json prefs = Run("prefs\n").Lines().at(0);
    EXPECT_FALSE(prefs.contains("InputProbe.quits")) << prefs.dump();
}

} // namespace
} // namespace th::e2e
