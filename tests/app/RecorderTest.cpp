// The session recorder against the input layer: whatever a source feeds,
// the written script, read back by the script reader and fed again, gives
// the game the same input at every frame.
#include "app/Recorder.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/Script.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/GlFixture.h"
#include "support/CountingAllocator.h"

namespace th {
namespace {

namespace fs = std::filesystem;

// One thing a source does, or one frame running.
struct Step {
    // The kind decides which fields count: Up reads only `finger`, Scroll reads `x`, `y` and
    // `delta`, and Frame reads none.
    enum Kind { Frame, Down, Move, Up, KeyDown, KeyUp, Scroll, Mouse } kind;
    int finger = 0; // or the key's number, or mouse on (1) / off (0)
    float x = 0, y = 0, delta = 0;
};
// These short builders make a case read as a timeline. Fields left out of the braces keep their
// defaults.
Step F() {
    return {Step::Frame};
}
Step D(int f, float x, float y) {
    return {Step::Down, f, x, y};
}
Step M(int f, float x, float y) {
    return {Step::Move, f, x, y};
}
Step U(int f) {
    return {Step::Up, f};
}
Step KD(Key k) {
    return {Step::KeyDown, static_cast<int>(k)};
}
Step KU(Key k) {
    return {Step::KeyUp, static_cast<int>(k)};
}
Step W(float x, float y, float notches) {
    return {Step::Scroll, 0, x, y, notches};
}
Step Mouse(bool on) {
    return {Step::Mouse, on ? 1 : 0};
}

// Everything the game can read of one frame's input, bit for bit.
std::string Snapshot() {
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart, so equal text means equal
    // values. With fewer, a difference in the last bits would go unnoticed.
    out.precision(9);
    // Touches are written in the order the input layer lists them, so a replay that swaps two
    // fingers differs as well.
    for (const Touch& t : Input::touches()) {
        out << "t" << t.fingerId << ' ' << Input::PhaseName(t.phase) << ' ' << t.position.x << ',' << t.position.y
            << " d" << t.deltaPosition.x << ',' << t.deltaPosition.y << " s" << t.startPosition.x << ','
            << t.startPosition.y << "; ";
    }
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        const Key key = static_cast<Key>(k);
        // Held, pressed and released are written separately, so a replay that gets the held state
        // right but misses the press or the release still fails.
        if (Input::GetKey(key) || Input::GetKeyDown(key) || Input::GetKeyUp(key))
            out << Input::KeyName(key) << (Input::GetKey(key) ? "H" : "") << (Input::GetKeyDown(key) ? "D" : "")
                << (Input::GetKeyUp(key) ? "U" : "") << ' ';
    }
    out << "w" << Input::scrollDelta() << '@' << Input::scrollPosition().x << ',' << Input::scrollPosition().y;
    out << (Input::mousePresent() ? " mouse" : "");
    return out.str();
}

// Gives each test its own temporary folder and a reset input layer. Record writes the session file
// and Replay reads that same file; both return one snapshot per frame, so their results can be
// compared index by index. The input layer is global, hence the resets before and after.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        std::string pattern = (fs::temp_directory_path() / "th-recorder-XXXXXX").string();
        // mkdtemp replaces the trailing Xs in place, so it needs the string's writable buffer, and
        // the folder's name is known only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // A test that stops early at an ASSERT skips its own detaching. Its recorder is destroyed
        // by now, and the input layer would keep a dangling pointer.
        Input::SetListener(nullptr);
        Input::Reset();
        std::error_code ec;
        // The form with an error code does not throw, so a failed clean-up does not fail the test.
        fs::remove_all(dir_, ec);
    }
    std::string File() const { return (dir_ / "session.txt").string(); }
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Plays `steps` into the input layer with a recorder listening; the
    // input of each frame.
    std::vector<std::string> Record(const std::vector<Step>& steps) {
        std::string error;
        RecordingSetup setup;
        setup.width = 1248;
        setup.height = 2688;
        setup.ads = "none";
        std::unique_ptr<Recorder> rec = Recorder::Open(File(), setup, error);
        EXPECT_NE(rec, nullptr) << error;
        // ASSERT cannot be used in a function that returns a value. EXPECT only notes the failure
        // and goes on, so the null has to be caught here.
        if (!rec) return {};
        Input::SetListener(rec.get());
        std::vector<std::string> frames;
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::Frame:
                // The order matters: BeginFrame takes in the events fed since the previous frame,
                // the snapshot reads what the game would see, and FrameRan then tells the recorder
                // that the frame is over. Events fed after the last Frame step appear in no
                // snapshot.
                Input::BeginFrame();
                frames.push_back(Snapshot());
                rec->FrameRan();
                break;
            case Step::Down:
                Input::TouchDown(s.finger, {s.x, s.y});
                break;
            case Step::Move:
                Input::TouchMove(s.finger, {s.x, s.y});
                break;
            case Step::Up:
                Input::TouchUp(s.finger);
                break;
            case Step::KeyDown:
                Input::KeyDown(static_cast<Key>(s.finger));
                break;
            case Step::KeyUp:
                Input::KeyUp(static_cast<Key>(s.finger));
                break;
            case Step::Scroll:
                Input::Scroll({s.x, s.y}, s.delta);
                break;
            case Step::Mouse:
                Input::SetMousePresent(s.finger == 1);
                break;
            }
        }
        // Detached before the recorder is finished, so that the reset below cannot reach it. The
        // reset keeps fingers and keys still held here from leaking into the replay.
        Input::SetListener(nullptr);
        rec->Finish();
        Input::Reset();
        return frames;
    }

    // Reads the recording back and feeds it as the runner does; the input of
    // each frame.
    std::vector<std::string> Replay() {
        Script script;
        std::string error;
        EXPECT_TRUE(LoadScript(File(), script, error)) << error << "\n" << Read(File());
        std::vector<std::string> frames;
        std::vector<int> down; // the runner refuses what a player cannot do
        for (const ScriptCommand& c : script.commands) {
            // The script's numbers are narrowed to float here. The round trip is exact only
            // because the recorder writes enough digits, which the RecorderFloat test checks by
            // itself.
            const glm::vec2 at{static_cast<float>(c.number[0]), static_cast<float>(c.number[1])};
            const bool isDown = std::find(down.begin(), down.end(), c.finger) != down.end();
            switch (c.op) {
            case ScriptCommand::Op::Frames:
                // One command can stand for several frames, and each gets its own snapshot: a
                // count of 3 adds three entries.
                for (std::uint64_t i = 0; i < c.count; ++i) {
                    Input::BeginFrame();
                    frames.push_back(Snapshot());
                }
                break;
            case ScriptCommand::Op::TouchDown:
                // Pressing a finger that is already down is possible for a source but not for a
                // player, so the recording must have put a lift in between.
                EXPECT_FALSE(isDown) << "line " << c.line << ": finger " << c.finger << " is already down";
                down.push_back(c.finger);
                Input::TouchDown(c.finger, at);
                break;
            case ScriptCommand::Op::TouchMove:
                // Moves of a finger that is up change nothing in the game, so they must not appear
                // in the script either. The same holds for lifts below.
                EXPECT_TRUE(isDown) << "line " << c.line << ": finger " << c.finger << " is not down";
                Input::TouchMove(c.finger, at);
                break;
            case ScriptCommand::Op::TouchUp:
                EXPECT_TRUE(isDown) << "line " << c.line << ": finger " << c.finger << " is not down";
                std::erase(down, c.finger);
                Input::TouchUp(c.finger);
                break;
            case ScriptCommand::Op::KeyDown:
                Input::KeyDown(c.key);
                break;
            case ScriptCommand::Op::KeyUp:
                Input::KeyUp(c.key);
                break;
            case ScriptCommand::Op::Scroll:
                Input::Scroll(at, static_cast<float>(c.number[2]));
                break;
            case ScriptCommand::Op::Mouse:
                Input::SetMousePresent(c.count == 1);
                break;
            default:
                // A pause or a restart would end up here. Record feeds input steps only, so such a
                // command in its file is an error.
                ADD_FAILURE() << "line " << c.line << ": a recording of input alone has no such command";
            }
        }
        Input::Reset();
        return frames;
    }

    fs::path dir_;
};

// All cases share one session file, so each Record has to replace what the case before it wrote;
// leftover lines would give the replay too many frames.
TEST_F(RecorderTest, ReplayGivesEveryFrameTheSameInput) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // One third has no finite decimal form, so it comes back only if enough digits are written.
    const float third = 1.0f / 3.0f;
    // Events belong to the next F() after them: in the first case the moves to (20, 30) and (25.5,
    // 31) fall into one frame, whose phase and delta the replay must match. Spare frames at the
    // end of a case give events that are held over a snapshot to show up in. The value -0.0f is
    // printed with its sign, so losing the sign in the file would be noticed.
    const std::vector<Case> cases = {
        {"a tap, then a drag with two moves in one frame",
         {F(), D(0, 100, 200), F(), U(0), F(), F(), D(0, 10, 10), F(), M(0, 20, 30), M(0, 25.5f, 31), F(), F(),
          M(0, 40, 40), F(), U(0), F(), F()}},
        {"down and up within one frame are held apart",
         {D(1, 5, 5), U(1), F(), F(), F(), D(1, 6, 6), M(1, 7, 7), U(1), D(2, 8, 8), F(), F(), F()}},
        {"a second press of a finger that is down",
         {D(0, 1, 1), F(), M(0, 2, 2), D(0, 50, 60), F(), F(), D(0, 70, 80), F(), U(0), F(), F()}},
        {"moves and lifts of fingers that are up change nothing",
         {M(3, 9, 9), U(4), F(), D(3, 1, 1), F(), U(3), M(3, 4, 4), F(), U(3), F()}},
        {"positions no short decimal holds",
         {D(0, third, 2688.0f - third), F(), M(0, 1e-7f, 0.1f), F(), M(0, 1247.999f, -0.0f), F(),
          M(0, 16777215.0f, 3.4e38f), F(), U(0), F()}},
        {"two fingers pinching",
         {D(0, 500, 1300), D(1, 700, 1300), F(), M(0, 480, 1300), M(1, 720, 1300), F(), U(1), F(), M(0, 470, 1301), F(),
          U(0), F()}},
        {"keys pressed and released within a frame, held across frames, repeated",
         {KD(Key::Space), KU(Key::Space), F(), KD(Key::A), F(), F(), KD(Key::A), F(), KU(Key::A), KD(Key::A), F(),
          KU(Key::A), F(), KU(Key::Enter), F()}},
        {"wheel notches add up within a frame; the mouse appears",
         {Mouse(true), F(), W(600, 1300, 1), W(610, 1310, -0.25f), F(), F(), W(1, 2, third), F(), Mouse(false), F()}},
        {"nothing at all", {F(), F(), F()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> played = Record(c.steps);
        const std::vector<std::string> replayed = Replay();
        // This has to stop the test when it fails, since the loop below indexes `replayed` by the
        // size of `played`.
        ASSERT_EQ(replayed.size(), played.size()) << Read(File());
        for (std::size_t i = 0; i < played.size(); ++i)
            EXPECT_EQ(replayed[i], played[i]) << "frame " << i + 1 << " of\n" << Read(File());
    }
}

// Sends SDL events through the window's own handler, which covers the translation into touches,
// keys and scrolling that Record bypasses. The replay then feeds the input layer directly and must
// still give the same frames.
TEST_F(RecorderTest, TheWindowsEventsAreRecordedAsTheyReachTheGame) {
    Window* window = test::SharedGlWindow();
    if (!window) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
    Screen::SetSize(640, 1280);
    std::string error;
    std::unique_ptr<Recorder> rec = Recorder::Open(File(), RecordingSetup{}, error);
    ASSERT_NE(rec, nullptr) << error;
    Input::SetListener(rec.get());
    std::vector<std::string> played;
    // The same order as in Record: begin the frame, take the snapshot, then tell the recorder.
    auto frame = [&] {
        Input::BeginFrame();
        played.push_back(Snapshot());
        rec->FrameRan();
    };
    // Motion and button data are different members of the SDL_Event union, so the type decides
    // which one is filled.
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        window->HandleEvent(e);
    };
    auto key = [&](Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        window->HandleEvent(e);
    };
    // SDL gives finger positions as fractions of the window, from 0 to 1, unlike the whole-number
    // mouse positions above.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        window->HandleEvent(e);
    };
    frame();
    mouse(SDL_MOUSEMOTION, 3, 3); // a mouse: no finger yet
    mouse(SDL_MOUSEBUTTONDOWN, 16, 16);
    frame();
    mouse(SDL_MOUSEMOTION, 20, 30);
    mouse(SDL_MOUSEMOTION, 21, 33);
    frame();
    mouse(SDL_MOUSEBUTTONUP, 40, 50); // a move to the release point, then up
    key(SDL_KEYDOWN, SDLK_SPACE);
    frame();
    frame();
    key(SDL_KEYUP, SDLK_SPACE);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    window->HandleEvent(wheel);
    // SDL's finger id does not reach the script: the text expected below has the mouse press as
    // finger 0 and this touch as finger 1.
    finger(SDL_FINGERDOWN, 7001, 0.25f, 0.75f);
    frame();
    finger(SDL_FINGERMOTION, 7001, 0.3f, 0.7f);
    frame();
    finger(SDL_FINGERUP, 7001, 0.35f, 0.65f);
    frame();
    frame();
    Input::SetListener(nullptr);
    rec->Finish();
    Input::Reset();
    // The screen size is shared by the whole process, so it is put back for the tests that follow.
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);

    const std::string text = Read(File());
    // The leading line break ties each piece to the start of a line. The first piece also fixes an
    // order: `mouse on` comes directly before the press, so the motion before the press left no
    // touch command between them.
    for (const char* line : {"\nmouse on\ntouch down 0 ", "\nkey down space\n", "\nscroll ", "\ntouch down 1 "})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // The replay runs at the size used for recording, so a difference cannot come from the screen.
    Screen::SetSize(640, 1280);
    const std::vector<std::string> replayed = Replay();
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    EXPECT_EQ(replayed, played) << text;
}

// Calls the recorder directly, without the input layer, and checks the text it writes.
TEST_F(RecorderTest, FramesAreNumberedAndAPauseIsOnDiskAtOnce) {
    std::string error;
    std::unique_ptr<Recorder> rec = Recorder::Open(File(), RecordingSetup{}, error);
    ASSERT_NE(rec, nullptr) << error;
    rec->OnTouchDown(0, {1, 2});
    for (int i = 0; i < 3; ++i)
        rec->FrameRan();
    rec->OnTouchUp(0);
    rec->FrameRan();
    rec->Paused(true);
    // Still open: a process killed now leaves this on disk.
    const std::string text = Read(File());
    // Frames in a row share one line, and the number after `#` is the running total: 3 frames,
    // then 1 more makes 4.
    EXPECT_NE(text.find("touch down 0 1 2\nframes 3  # 3\ntouch up 0\nframes 1  # 4\npause\n"), std::string::npos)
        << text;
    rec->FrameRan();
    rec->FrameRan();
    rec->Paused(false);
    rec->Restarted();
    rec->FrameRan();
    rec->Finish();
    const std::string all = Read(File());
    // The total runs on through a pause and a restart: 4 + 2 = 6, then 7, which the closing line
    // repeats.
    EXPECT_NE(all.find("pause\nframes 2  # 6\nresume\nrestart\nframes 1  # 7\n# the end: 7 frames\n"),
              std::string::npos)
        << all;
    Script script;
    // The script reader has to accept the pause, resume and restart lines and skip the comments.
    EXPECT_TRUE(ParseScript(all, File(), script, error)) << error;
}

TEST_F(RecorderTest, TheHeaderNamesTheReplayCommand) {
    RecordingSetup s;
    s.seed = 42;
    s.fps = 30;
    s.width = 720;
    s.height = 1560;
    s.ads = "fill";
    // This is what puts `--offline` into the command.
    s.reachable = false;
    s.locale = "fr_FR.UTF-8";
    s.storedValues = 12;
    std::string error;
    // The recorder is a temporary, destroyed at the end of this statement without a call to
    // Finish, so the header must reach the file without one.
    ASSERT_NE(Recorder::Open(File(), s, error), nullptr) << error;
    const std::string text = Read(File());
    EXPECT_NE(text.find("#   TH_SYSTEM_LANGUAGE=fr_FR.UTF-8 timberholm --headless --seed 42 --fps 30 --size 720x1560 "
                        "--ads fill --offline --script " +
                        File() + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(12 stored values)"), std::string::npos) << text;

    // Words a shell would split or expand are quoted.
    s.locale = "";
    s.backend = "http://127.0.0.1:8642/v";
    // A shell has no escape inside single quotes, so a quote in the path is written by closing the
    // quotes, adding an escaped quote and opening them again. The C++ literal doubles the
    // backslash.
    EXPECT_EQ(ReplayCommand(s, "/tmp/my session's.txt"),
              "timberholm --headless --seed 42 --fps 30 --size 720x1560 --ads fill --offline "
              "--backend http://127.0.0.1:8642/v --script '/tmp/my session'\\''s.txt'");
    s.locale = "x;rm -rf ~";
    // Only the value is quoted. With the name inside the quotes as well, a shell would take the
    // word for a command instead of an assignment.
    EXPECT_TRUE(ReplayCommand(s, "a").starts_with("TH_SYSTEM_LANGUAGE='x;rm -rf ~' timberholm"));
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenIsNamed) {
    std::string error;
    // A folder cannot be opened for writing by any user, so this fails even when the tests run as
    // root.
    EXPECT_EQ(Recorder::Open(dir_.string(), RecordingSetup{}, error), nullptr);
    EXPECT_EQ(error, "cannot write the recording " + dir_.string() + ": Is a directory");
    // Opens, but nothing can be written to it.
    if (fs::exists("/dev/full")) {
        // This device accepts the open and refuses the data, so the error can be reported here
        // only if Open pushes something out of its buffers before it returns.
        EXPECT_EQ(Recorder::Open("/dev/full", RecordingSetup{}, error), nullptr);
        EXPECT_EQ(error, "cannot write the recording /dev/full: No space left on device");
    }
}

TEST_F(RecorderTest, RecordingAllocatesNothingPerFrame) {
    std::string error;
    std::unique_ptr<Recorder> rec = Recorder::Open(File(), RecordingSetup{}, error);
    ASSERT_NE(rec, nullptr) << error;
    Input::SetListener(rec.get());
    // Ten fingers moving, keys, the wheel, lifts and new presses, a pause.
    auto frame = [&](int n) {
        // All ten fingers lift when `n` is a multiple of 20 and press again one frame later:
        // lifted at 20, down at 21. The move still comes at 20, so moves of lifted fingers are
        // covered too. `n` starts at 1, which keeps the division defined.
        for (int f = 0; f < 10; ++f) {
            if (n % 20 == 0) Input::TouchUp(f);
            if (n % 20 == 1) Input::TouchDown(f, {100.0f * static_cast<float>(f), 1.0f / static_cast<float>(n)});
            Input::TouchMove(f, {static_cast<float>(n) / 7.0f, 2688.0f - static_cast<float>(f) / 3.0f});
        }
        if (n % 5 == 0) Input::KeyDown(Key::Space);
        if (n % 5 == 2) Input::KeyUp(Key::Space);
        if (n % 9 == 0) Input::Scroll({600, 1300}, -1);
        if (n % 50 == 25) rec->Paused(true);
        if (n % 50 == 26) rec->Paused(false);
        Input::BeginFrame();
        rec->FrameRan();
    };
    // These 60 frames contain each kind of event at least once, including the lifts at 20 and the
    // pause at 25, so buffers can reach their working size before counting starts.
    for (int n = 1; n <= 60; ++n)
        frame(n); // the file's buffer, the input queues
    {
        // Counts over 340 frames, 61 to 400. The lambda itself allocates nothing, so a count above
        // zero comes from the input layer or the recorder.
        test::AllocationCounter counter;
        for (int n = 61; n <= 400; ++n)
            frame(n);
        EXPECT_EQ(counter.count(), 0u);
    }
    // Detached while the recorder still exists; it is destroyed when the test body ends, before
    // TearDown runs.
    Input::SetListener(nullptr);
}

TEST(RecorderFloat, EveryFloatComesBackAsItself) {
    char buf[64];
    // FormatFloat returns the number of characters written, and the string is built from that
    // length, so no terminator is needed.
    auto text = [&](float v) { return std::string(buf, FormatFloat(v, buf, sizeof buf)); };
    EXPECT_EQ(text(624.0f), "624");
    EXPECT_EQ(text(0.1f), "0.1");
    EXPECT_EQ(text(-2.5f), "-2.5");
    // As the script reads it: a double, narrowed.
    std::mt19937 rng(1234);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns, not random values, reach tiny and huge exponents and both signs
        // alike. The fixed seed gives the same sequence in each run, so a failure can be repeated.
        std::uint32_t bits = rng();
        float v = 0;
        // Copying the bytes reads the bits as a float without breaking the aliasing rules.
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and NaN are left out; a NaN does not even equal itself, so the comparison
        // below could not hold.
        if (!std::isfinite(v)) continue;
        const std::size_t n = FormatFloat(v, buf, sizeof buf);
        // Reading a double and then narrowing it rounds twice. The check is that the second
        // rounding lands on the original float and not on a neighbour.
        double back = 0;
        ASSERT_EQ(std::from_chars(buf, buf + n, back).ec, std::errc()) << std::string(buf, n);
        ASSERT_EQ(static_cast<float>(back), v) << std::string(buf, n);
    }
}

} // namespace
} // namespace th
