// The script's raw input beyond touches, as a recording writes it: keys held
// across frames, the wheel and the mouse's presence, against the probe.
#include "Harness.h"

namespace th::e2e {
namespace {

using ::testing::HasSubstr;

// Drives held keys, the wheel and the mouse's presence through short scripts and reads the result
// from the JSON lines that dump writes. The probe's counters add up over a whole run, so the later
// dumps are judged against what the earlier commands already counted. A second test puts one
// malformed command in each script and checks the exit code and the message with its line number.
class ScriptRawInput : public E2eTest {};

TEST_F(ScriptRawInput, KeysHeldTheWheelAndTheMouseReachTheGame) {
    const RunResult r = Run("key down space\n"
                            "frames 4\n"
                            "key up space\n"
                            "frames 1\n"
                            "dump Probe\n"
                            "key down\n" // no name: a press of the Down arrow
                            "dump Probe\n"
                            "mouse on\n"
                            "scroll 600 1300 -2\n"
                            "scroll 610 1310 0.5\n"
                            "frames 1\n"
                            "scroll 5 6 1\n"
                            "mouse off\n"
                            "frames 1\n"
                            "dump Probe\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> lines = r.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const Json held = FieldsOf(lines[0]);
    EXPECT_EQ(held["keyDowns"], 1);
    EXPECT_EQ(held["keyUps"], 1);
    // The press is seen by the first of the four frames and the release by the fifth, which does
    // not count as held.
    EXPECT_EQ(held["keyHeldFrames"], 4);
    EXPECT_EQ(held["lastKey"], "space");
    const Json arrow = FieldsOf(lines[1]);
    EXPECT_EQ(arrow["lastKey"], "down");
    EXPECT_EQ(arrow["keyUps"], 2);
    // Without a name, "key down" is a full press with its own down frame and up frame, so keyUps
    // goes from 1 to 2 and frames from 5 to 7.
    EXPECT_EQ(arrow["frames"], held["frames"].get<int>() + 2);

    const Json wheel = FieldsOf(lines[2]);
    EXPECT_EQ(wheel["scrolled"], -0.5) << "-2 + 0.5 in one frame, then 1";
    // The position is that of the latest scroll, which still counts although the mouse goes off
    // before the same frame.
    EXPECT_EQ(wheel["scrollAt"], Json::parse("[5.0, 6.0]"));
    EXPECT_EQ(wheel["mouse"], false);
}

TEST_F(ScriptRawInput, BadArgumentsAreNamed) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"mouse maybe", "mouse: expected on or off, got 'maybe'"},
        {"mouse", "mouse takes 1 argument, got 0 (usage: mouse on|off)"},
        {"scroll 1 2", "scroll takes 3 arguments, got 2 (usage: scroll X Y NOTCHES)"},
        {"scroll 1 2 lots", "scroll: expected wheel notches, got 'lots'"},
        {"key down nokey", "key down: unknown key 'nokey'"},
        {"key up space now", "key up takes 1 argument, got 2 (usage: key up NAME)"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(std::string("frames 1\n") + c.line + "\n");
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_THAT(r.err, HasSubstr(scriptPath() + ":2: " + c.message)) << r.err;
    }
}

} // namespace
} // namespace th::e2e
