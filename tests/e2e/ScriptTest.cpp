// The script language, command by command, against the probe scene:
//   Probe     InputProbe (records frames, clocks, touches, keys, pause/quit)
//   Island    layer 4 at (1, 2, 3), turned 90 degrees about y, scale 2
//     Tree      inactive, local (1, 0, 0)
//     Big Rock  local (0, 0, 5)
#include <cmath>
#include <fstream>
#include <utility>

#include "Harness.h"

namespace th::e2e {
namespace {

using ::testing::HasSubstr;

// Runs small scripts and compares the JSON written by dump and prefs, the error text and the exit
// code with values worked out by hand. Run gives the whole result, RunOne the single output line
// of a script that writes just one, and FieldsOf picks a component's fields out of a dump. The
// probe's counters start afresh with each scene launch, while the store in dataDir() outlives a
// run, so several tests launch a second time with just prefs to see what the first run left
// behind. One test leaves the probe scene and launches the game's main scene through RunBinary.
class Script : public E2eTest {};

// Compares a JSON array with the wanted numbers, element by element, within 1e-4. The type and
// size are asserted first so that the loop cannot index past the end. A failed ASSERT leaves this
// helper alone; the calling test goes on with its next line.
void ExpectVec(const Json& j, std::initializer_list<float> want, const char* what) {
    ASSERT_TRUE(j.is_array()) << what << ": " << j.dump();
    ASSERT_EQ(j.size(), want.size()) << what;
    // The index moves on inside the comparison, so the failure message, built afterwards,
    // subtracts 1 to name the element just compared.
    std::size_t i = 0;
    for (float w : want)
        EXPECT_NEAR(j[i++].get<float>(), w, 1e-4) << what << "[" << i - 1 << "] in " << j.dump();
}

TEST_F(Script, FramesAndWaitStepTheFixedFrameDuration) {
    // wait rounds up to whole frames: 0.1 s at 60 fps is 6 frames, 0.01 s is 1.
    const RunResult r = Run("frames 30\ndump Probe\nwait 0.5\ndump Probe\nwait 0.1\nwait 0.01\nwait 0\ndump Probe\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Running totals: 30, then 0.5 s adds 30 to make 60, then 6 + 1 + 0 make 67. A wait of 0 runs
    // no frame.
    const int frames[] = {30, 60, 67};
    for (int i = 0; i < 3; ++i) {
        const Json f = FieldsOf(lines[i]);
        EXPECT_EQ(f["frames"], frames[i]);
        // The clock follows the frames that ran and not the seconds asked for: 67 frames give
        // about 1.117 s, although the waits and frames add up to 1.11 s.
        EXPECT_NEAR(f["time"].get<float>(), frames[i] / 60.0f, 1e-4);
        EXPECT_NEAR(f["unscaledTime"].get<float>(), frames[i] / 60.0f, 1e-4);
    }
}

TEST_F(Script, FpsSetsTheFrameDuration) {
    // At 25 fps a frame lasts 0.04 s, so one second takes 25 frames, where the default rate would
    // take 60.
    const Json f = FieldsOf(RunOne("wait 1\ndump Probe\n", {"--fps", "25"}));
    EXPECT_EQ(f["frames"], 25);
    EXPECT_NEAR(f["time"].get<float>(), 1.0f, 1e-4);
}

TEST_F(Script, DumpShowsTheObjectTreeWithWorldPlacement) {
    // A path with a space needs quotes. Without a path, dump writes an array of the root objects
    // in place of a single object.
    const RunResult r = Run("dump Island\ndump \"Island/Big Rock\"\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 3u);

    const Json& island = lines[0];
    EXPECT_EQ(island["name"], "Island");
    EXPECT_EQ(island["path"], "Island");
    EXPECT_EQ(island["active"], true);
    EXPECT_EQ(island["layer"], 4);
    ExpectVec(island["position"], {1, 2, 3}, "position");
    ExpectVec(island["rotation"], {0, 90, 0}, "rotation");
    ExpectVec(island["scale"], {2, 2, 2}, "scale");
    EXPECT_EQ(island["components"], Json::array());
    ASSERT_EQ(island["children"].size(), 2u);
    const Json& tree = island["children"][0];
    EXPECT_EQ(tree["name"], "Tree");
    EXPECT_EQ(tree["path"], "Island/Tree");
    // An inactive object is still listed, with its own flag, below an active parent.
    EXPECT_EQ(tree["active"], false);
    // (1, 0, 0) scaled by 2 and turned a quarter about y lands at (0, 0, -2).
    ExpectVec(tree["position"], {1, 2, 1}, "Tree position");

    EXPECT_EQ(lines[1]["path"], "Island/Big Rock");
    // The local (0, 0, 5) is scaled to (0, 0, 10), turned to (10, 0, 0) and moved by (1, 2, 3),
    // which gives (11, 2, 3).
    ExpectVec(lines[1]["position"], {11, 2, 3}, "Big Rock position");

    const Json& all = lines[2];
    ASSERT_TRUE(all.is_array());
    // Two roots: Tree and Big Rock appear inside Island's children and not at the top level.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["name"], "Probe");
    // No frame runs between the dumps, so the whole subtree must match the one dumped by name,
    // field for field.
    EXPECT_EQ(all[1], island);
    const Json& probe = all[0]["components"][0];
    EXPECT_EQ(probe["type"], "InputProbe");
    EXPECT_EQ(probe["enabled"], true);
    EXPECT_EQ(probe["fields"]["frames"], 0) << "no frame ran yet";
}

TEST_F(Script, TapIsADownFrameAndAnUpFrame) {
    const RunResult r = Run("tap 100 200\ndump Probe\nframes 1\ndump Probe\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const Json f = FieldsOf(lines[0]);
    // The tap steps both of its frames itself, so the dump right after it already sees the touch
    // ended.
    EXPECT_EQ(f["frames"], 2);
    EXPECT_EQ(f["began"], 1);
    EXPECT_EQ(f["moved"], 0);
    EXPECT_EQ(f["ended"], 1);
    EXPECT_EQ(f["lastPhase"], "Ended");
    ExpectVec(f["position"], {100, 200}, "position");
    // Read one frame after the up frame, by which time the ended touch must have left the list.
    EXPECT_EQ(FieldsOf(lines[1])["touchCount"], 0);
}

TEST_F(Script, RawTouchesReachInputAtTheNextFrame) {
    const RunResult r = Run("touch down 3 10 20\n"
                            "dump Probe\n" // queued, not yet seen
                            "frames 1\n"
                            "touch move 3 30 40\n"
                            "frames 1\n"
                            "dump Probe\n"
                            "touch up 3\n"
                            "frames 2\n"
                            "dump Probe\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Touch commands step no frame of their own; the press waits in the queue until "frames 1"
    // runs.
    EXPECT_EQ(FieldsOf(lines[0])["began"], 0);
    const Json moved = FieldsOf(lines[1]);
    EXPECT_EQ(moved["lastFinger"], 3);
    EXPECT_EQ(moved["lastPhase"], "Moved");
    ExpectVec(moved["position"], {30, 40}, "position");
    // The start stays where the finger went down while the position follows the move.
    ExpectVec(moved["startPosition"], {10, 20}, "startPosition");
    const Json up = FieldsOf(lines[2]);
    EXPECT_EQ(up["ended"], 1);
    // The first of the last two frames sees the finger lifted, the second finds no touch at all.
    EXPECT_EQ(up["touchCount"], 0);
}

TEST_F(Script, DragMovesOnceAFrameOverItsDuration) {
    const Json f = FieldsOf(RunOne("drag 0 0 300 600 0.5\ndump Probe\n"));
    // 0.5 s at 60 fps gives the 30 move frames. The down and up frames come on top, so a drag
    // takes two frames more than its duration.
    EXPECT_EQ(f["frames"], 32) << "down frame, 30 move frames, up frame";
    EXPECT_EQ(f["began"], 1);
    EXPECT_EQ(f["moved"], 30);
    EXPECT_EQ(f["ended"], 1);
    // The last move must land exactly on the end point, with no remainder left for the up frame.
    ExpectVec(f["position"], {300, 600}, "position");
    ExpectVec(f["startPosition"], {0, 0}, "startPosition");
}

TEST_F(Script, PinchMovesTwoFingersApart) {
    const Json f = FieldsOf(RunOne("pinch 600 1000 100 500 0.25\ndump Probe\n"));
    EXPECT_EQ(f["maxTouchCount"], 2);
    EXPECT_EQ(f["began"], 2);
    EXPECT_EQ(f["ended"], 2);
    // The third and fourth arguments are the distance between the two fingers, not from the centre
    // to each: 100 at the start and 500 at the end.
    EXPECT_NEAR(f["startSpread"].get<float>(), 100, 1e-3);
    EXPECT_NEAR(f["spread"].get<float>(), 500, 1e-3);
    // 0.25 s at 60 fps is 15 move frames, plus one down and one up frame shared by both fingers.
    EXPECT_EQ(f["frames"], 17) << "down frame, 15 move frames, up frame";
}

TEST_F(Script, TapWhileAFingerIsHeldUsesAnotherFinger) {
    const Json f = FieldsOf(RunOne("touch down 0 5 5\ntap 50 60\ndump Probe\n"));
    EXPECT_EQ(f["maxTouchCount"], 2);
    // Finger 0 is taken, so the tap picks finger 1. Reusing 0 would end the held touch and leave
    // maxTouchCount at 1.
    EXPECT_EQ(f["lastFinger"], 1);
    EXPECT_EQ(f["ended"], 1) << "finger 0 is still down";
}

TEST_F(Script, KeyIsPressedForOneFrame) {
    const Json f = FieldsOf(RunOne("key space\nkey A\ndump Probe\n"));
    EXPECT_EQ(f["keyDowns"], 2);
    EXPECT_EQ(f["keyUps"], 2);
    // Each key command steps a down frame and an up frame, and the key counts as held in the first
    // of them: two keys make 2 held frames out of 4.
    EXPECT_EQ(f["keyHeldFrames"], 2);
    // Key names ignore case on input and are reported in lower case.
    EXPECT_EQ(f["lastKey"], "a");
    EXPECT_EQ(f["frames"], 4);
}

TEST_F(Script, CallRunsTheOperationAndPrefsShowsEveryKind) {
    const RunResult r = Run("frames 6\ncall Probe InputProbe.Mark\ncall Probe InputProbe.Mark\ndump Probe\nprefs\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FieldsOf(lines[0])["marks"], 2);
    const Json& prefs = lines[1];
    ASSERT_TRUE(prefs.is_object());
    // The number kinds are checked apart from the values, because an integer 2 and a float 2.0
    // compare equal in JSON.
    EXPECT_TRUE(prefs["InputProbe.marks"].is_number_integer());
    EXPECT_EQ(prefs["InputProbe.marks"], 2);
    EXPECT_TRUE(prefs["InputProbe.markTime"].is_number_float());
    // Six frames at 60 fps put the clock at 0.1 s, and the calls themselves step no frame.
    EXPECT_NEAR(prefs["InputProbe.markTime"].get<float>(), 0.1f, 1e-4);
    EXPECT_EQ(prefs["InputProbe.markedOn"], "Probe");
    // The exact size shows that nothing else was stored, such as a quit entry, while the script
    // was still running.
    EXPECT_EQ(prefs.size(), 3u) << prefs.dump();
}

TEST_F(Script, PauseAndResumeReachEveryComponent) {
    const RunResult r = Run("frames 1\npause\ndump Probe\nframes 2\nresume\ndump Probe\nprefs\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const Json paused = FieldsOf(lines[0]);
    // The dump follows pause with no frame between, so the component was told at once and not at
    // the next frame.
    EXPECT_EQ(paused["paused"], true);
    EXPECT_EQ(paused["pauses"], 1);
    const Json resumed = FieldsOf(lines[1]);
    EXPECT_EQ(resumed["paused"], false);
    EXPECT_EQ(resumed["resumes"], 1);
    EXPECT_EQ(resumed["frames"], 3) << "frames still run while paused";
    EXPECT_EQ(lines[2]["InputProbe.pauses"], 1);
}

// How a run ends decides whether the quit handlers run; what was stored
// before stays either way.
TEST_F(Script, QuitEndAndCrash) {
    struct Case {
        const char* name;
        const char* ending;
        int exitCode;
        bool handlersRan;
    };
    // The quit and crash scripts carry a dump after the ending, which would add a second output
    // line if the script went on.
    const Case cases[] = {
        {"quit", "quit\ndump Probe\n", 0, true},
        {"end of script", "", 0, true},
        {"crash", "crash\ndump Probe\n", 86, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is kept between runs and its quit count adds up, so without a clean folder the
        // crash case would find the entry left by the cases before it.
        std::filesystem::remove_all(dataDir());
        const RunResult r = Run(std::string("frames 4\ncall Probe InputProbe.Mark\ndump Probe\n") + c.ending);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.Lines().size(), 1u) << "nothing runs after quit or crash";

        // A second launch reads the store back from disk. Its prefs line is written before its own
        // quit handlers run, so it shows what the first run left.
        const RunResult after = Run("prefs\n");
        ASSERT_EQ(after.exitCode, 0) << after.err;
        const Json prefs = after.Lines().at(0);
        // Holds for the crash too, so a marked value reaches the store without help from the quit
        // handlers.
        EXPECT_EQ(prefs["InputProbe.marks"], 1);
        if (c.handlersRan) {
            EXPECT_EQ(prefs["InputProbe.quits"], 1);
            EXPECT_EQ(prefs["InputProbe.framesAtQuit"], 4);
        } else {
            // Asked with contains because the object is const, and reading a missing key with []
            // is not allowed there.
            EXPECT_FALSE(prefs.contains("InputProbe.quits")) << prefs.dump();
        }
    }
}

TEST_F(Script, RestartQuitsAndLaunchesTheSceneAfresh) {
    const RunResult r = Run("frames 5\ncall Probe InputProbe.Mark\ntouch down 0 1 1\nframes 1\ndump Probe\n"
                            "restart\nprefs\ndump Probe\nframes 3\ndump Probe\n",
                            {"--seed", "7"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 4u);
    const Json before = FieldsOf(lines[0]);
    EXPECT_EQ(lines[1]["InputProbe.quits"], 1) << "quit handlers ran";
    EXPECT_EQ(lines[1]["InputProbe.marks"], 1) << "the store is kept";
    const Json fresh = FieldsOf(lines[2]);
    EXPECT_EQ(fresh["frames"], 0);
    // The component's own count starts from zero although the store still holds 1, so the two are
    // separate.
    EXPECT_EQ(fresh["marks"], 0);
    EXPECT_EQ(fresh["randomAtStart"], before["randomAtStart"]) << "seeded as at launch";
    const Json later = FieldsOf(lines[3]);
    // Three frames make 0.05 s; had the clock carried on from the 6 frames before the restart, it
    // would show 0.15 s.
    EXPECT_NEAR(later["time"].get<float>(), 3 / 60.0f, 1e-4) << "the clock starts again at zero";
    EXPECT_EQ(later["touchCount"], 0) << "the finger held before the restart is gone";
    // The end of the script quits the second scene too.
    EXPECT_EQ(Run("prefs\n").Lines().at(0)["InputProbe.quits"], 2);
}

TEST_F(Script, OnlyJsonOnStdoutCommentsAndBlankLines) {
    // Also covers indentation by spaces and tabs, a Windows line ending after a comment, and a
    // last line without a newline.
    const RunResult r = Run("# a comment\n"
                            "\n"
                            "   frames 2   # trailing comment\r\n"
                            "\tdump Probe\n"
                            "prefs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FieldsOf(lines[0])["frames"], 2);
    // Nothing was stored, which prefs writes as an empty object and not as a missing line.
    EXPECT_EQ(lines[1], Json::object());
}

// A bad line names the file and line, stops the script and exits non-zero.
TEST_F(Script, ErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* message;         // after "<file>:"
        std::size_t linesBefore = 0; // stdout lines written before the error
    };
    const Case cases[] = {
        {"frames 1\n\n# note\njump 3\n", "4: unknown command 'jump'"},
        {"frames x\n", "1: frames: expected a whole number of frames, got 'x'"},
        {"frames -1\n", "1: frames: expected a whole number of frames, got '-1'"},
        {"wait -2\n", "1: wait: seconds cannot be negative, got '-2'"},
        {"tap 1\n", "1: tap takes 2 arguments, got 1 (usage: tap X Y)"},
        {"quit now\n", "1: quit takes 0 arguments, got 1"},
        {"touch\n", "1: touch needs down, move or up"},
        {"touch press 0 1 1\n", "1: unknown touch command 'press'"},
        {"key nope\n", "1: key: unknown key 'nope'"},
        {"call Probe Mark\n", "1: call: expected TYPE.OPERATION, got 'Mark'"},
        {"dump \"Island\n", "1: unterminated quote"},
        {"dump Probe\ndump Nowhere\ndump Probe\n", "2: dump: no object 'Nowhere'", 1},
        {"call Nowhere InputProbe.Mark\n", "1: call: no object 'Nowhere'"},
        {"call Probe Nope.Mark\n", "1: call: no component type 'Nope'"},
        {"call Island InputProbe.Mark\n", "1: call: 'Island' has no InputProbe component"},
        {"call Probe InputProbe.Jump\n", "1: call: InputProbe has no operation 'Jump'"},
        {"touch up 2\n", "1: touch up: finger 2 is not down"},
        {"touch move 2 1 1\n", "1: touch move: finger 2 is not down"},
        {"touch down 2 1 1\ntouch down 2 5 5\n", "2: touch down: finger 2 is already down"},
        {"resume\n", "1: resume: not paused"},
        {"pause\npause\n", "2: pause: already paused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunResult r = Run(c.script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, HasSubstr(scriptPath() + ":" + c.message));
        // Also shows that the script stops at the bad line: the third dump after "dump Nowhere"
        // would make the count 2.
        EXPECT_EQ(r.Lines().size(), c.linesBefore);
    }
}

// A click needs a widget that is shown; a screenshot a file it can write.
TEST_F(Script, ClickNeedsAShownWidgetAndScreenshotAWritableFile) {
    const std::string at = scriptPath() + ":1: ";
    const RunResult notWidget = Run("click Probe\n");
    EXPECT_EQ(notWidget.exitCode, 1);
    EXPECT_THAT(notWidget.err, HasSubstr(at + "click: 'Probe' is not shown: Probe is not a widget"));
    const RunResult missing = Run("click Nowhere\n");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err, HasSubstr(at + "click: no object 'Nowhere'"));
    const RunResult shot = Run("screenshot /nonexistent/folder/shot.png\n");
    EXPECT_EQ(shot.exitCode, 1);
    // Checks the place and the command but leaves the reason open, so its wording may change
    // freely.
    EXPECT_THAT(shot.err, HasSubstr(at + "screenshot: "));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/folder/shot.png"));
}

// Width and height from a PNG's header (big-endian, after the signature and
// the IHDR chunk's length and type).
std::pair<int, int> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Eight signature bytes, four of length and four of type put the width at byte 16 and the
    // height at byte 20, so 24 bytes are enough.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // A missing or short file fails the read. Like a file without the PNG letters it gives {0, 0},
    // which no expected screen size matches.
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    // Joins four bytes, highest first: 0, 0, 4, 224 give 4 * 256 + 224 = 1248.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

// One script with every command of the language, on the game's own scene:
// it runs to the end, the click reaches the play button and the screenshot
// is the screen's size.
TEST_F(Script, EveryCommandInOneScriptOnTheMainScene) {
    const std::string main = std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json";
    const std::string shot = (dir() / "shot.png").string();
    // The order matters: the click starts the game before Game is dumped, the win comes before
    // prefs, and restart comes last so that the final dump shows a new scene.
    WriteFile(scriptPath(), "frames 3\n"
                            "wait 0.05\n"
                            // Touches on the open middle of the home screen, away from its buttons.
                            "touch down 7 500 1300\n"
                            "touch move 7 550 1320\n"
                            "touch up 7\n"
                            "tap 600 1400\n"
                            "drag 400 1200 800 1200 0.1\n"
                            "pinch 624 1400 200 500 0.1\n"
                            "key space\n"
                            "click MenuHome/bPlay\n"
                            "frames 2\n"
                            "dump Game\n"
                            "call Game Game.Win\n"
                            "pause\n"
                            "resume\n"
                            "prefs\n"
                            "screenshot " +
                                shot +
                                "\n"
                                "dump\n"
                                "restart\n"
                                "frames 1\n"
                                "dump Game\n"
                                "quit\n");
    RunSpec launch;
    // Arguments are spelled out here because this run loads the main scene in place of the probe
    // scene.
    launch.args = {"--headless", "--data-dir", dataDir(), "--scene", main, "--script", scriptPath()};
    // In the sanitizer build, LeakSanitizer's own tracer crashes ("Tracer
    // caught signal 11") at the exit of this long run with every command, on
    // a fresh checkout; the leak check of the game's exit stays with the other
    // runs of the main scene. (Ignored by the other builds.)
    launch.env = {{"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    const RunResult r = RunBinary(launch);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> lines = r.Lines();
    // One line each from the first "dump Game", prefs, the bare dump and the "dump Game" after the
    // restart; the other commands write nothing to stdout.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(FieldsOf(lines[0], "Game")["_state"], "Playing");
    EXPECT_EQ(lines[1]["LEVEL1"], 2) << "the win raised the stored level";
    EXPECT_TRUE(lines[2].is_array());
    EXPECT_EQ(FieldsOf(lines[3], "Game")["_state"], "Home") << "a restart starts on the home screen";
    EXPECT_EQ(PngSize(shot), std::make_pair(1248, 2688));

    // The launch settings name the script by path, so rewriting the file is enough to reuse them.
    // If the script went on after crash, quit would end it with 0 and not 86.
    WriteFile(scriptPath(), "frames 1\ncrash\nquit\n");
    EXPECT_EQ(RunBinary(launch).exitCode, 86);
}

TEST_F(Script, AMalformedLineFailsBeforeAnythingRuns) {
    // The bad line stands after quit, where execution would never get to it, so the error can come
    // only from checking the whole script first.
    const RunResult r = Run("call Probe InputProbe.Mark\nquit\nframes many\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr(scriptPath() + ":3:"));
    EXPECT_EQ(Run("prefs\n").Lines().at(0), Json::object()) << "neither line 1 nor the quit handlers ran";
}

TEST_F(Script, ARuntimeErrorStillClosesTheAppCleanly) {
    // The line is well formed and passes the check; the missing object shows up after two frames
    // have run. By then the app is up, so unlike with a malformed line its quit handlers run, and
    // the exit code is still 1.
    const RunResult r = Run("frames 2\ndump Nowhere\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Run("prefs\n").Lines().at(0)["InputProbe.framesAtQuit"], 2) << "quit handlers ran after the error";
}

} // namespace
} // namespace th::e2e
