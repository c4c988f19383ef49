/*
 * Writes a played session as a script that can be replayed headless. An input callback with
 * something to record first calls CatchUp, which turns the frames counted since the last line into
 * one "frames" line, so the event stands after the frames that ran before it. All text goes
 * through Line; after a failed write, Line and Flush do nothing, so the callbacks need no checks
 * of their own. `down_` holds the fingers now pressed and decides which touch lines are written.
 */
#include "app/Recorder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"

namespace th {
namespace {

// Characters a shell takes as they stand.
bool PlainWord(const std::string& s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("_-./:=@,+", c) != nullptr;
    });
}

// One word for a shell: as it stands, or in single quotes.
std::string ShellWord(const std::string& s) {
    if (PlainWord(s)) return s;
    std::string out = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

std::size_t FormatFloat(float value, char* out, std::size_t size) {
    // The script reads a double and narrows it to float. The shortest float
    // decimal almost always comes back as the same float that way; where it
    // would not, the double's shortest decimal does, always.
    auto [end, ec] = ShortestText(out, out + size, value);
    // 0 tells the caller that no text was made; otherwise the result is the length, which callers
    // need because they append right after it.
    if (ec != std::errc()) return 0;
    double back = 0;
    const auto parsed = ReadFloat(out, end, back);
    // 0.1f gives "0.1", which is read as a double and narrows to the same float, so the short text
    // stays.
    if (parsed.ec == std::errc() && static_cast<float>(back) == value) return static_cast<std::size_t>(end - out);
    auto [end2, ec2] = ShortestText(out, out + size, static_cast<double>(value));
    return ec2 == std::errc() ? static_cast<std::size_t>(end2 - out) : 0;
}

std::string ReplayCommand(const RecordingSetup& s, const std::string& file) {
    std::string cmd;
    // The language is set as an environment variable in front of the command, and is left out when
    // empty, as --backend is.
    if (!s.locale.empty()) cmd += "TH_SYSTEM_LANGUAGE=" + ShellWord(s.locale) + " ";
    cmd += "timberholm --headless --seed " + std::to_string(s.seed) + " --fps " + std::to_string(s.fps) + " --size " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + " --ads " + s.ads +
           (s.reachable ? " --online" : " --offline");
    if (!s.backend.empty()) cmd += " --backend " + ShellWord(s.backend);
    return cmd + " --script " + ShellWord(file);
}

std::unique_ptr<Recorder> Recorder::Open(const std::string& file, const RecordingSetup& setup, std::string& error) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) {
        error = "cannot write the recording " + file + ": " + std::strerror(errno);
        return nullptr;
    }
    // From here the recorder owns `f`, so the early return below closes it through the destructor.
    std::unique_ptr<Recorder> r(new Recorder(f, file));
    const std::string header = "# Timberholm session, recorded with --record as it was played.\n"
                               "# Replay it headless with the same seed, frame rate, size and services:\n"
                               "#   " +
                               ReplayCommand(setup, file) +
                               "\n"
                               "# on a data folder holding what this one held when the recording began (" +
                               (setup.storedValues == 0 ? std::string("nothing: a fresh one")
                                                        : std::to_string(setup.storedValues) + " stored values") +
                               ").\n"
                               "# 'frames N  # F': N frames ran, F since the start; the lines below it reach the game\n"
                               "# at frame F + 1. Add 'dump' at the end to see where the world ended.\n";
    // The header is flushed at once so that a failing write shows up as an error of Open.
    // `opened_` is still false, which keeps Fail from logging it as well.
    r->Line(header.data(), header.size());
    r->Flush();
    if (r->failed_) {
        error = "cannot write the recording " + file + ": " + r->failure_;
        return nullptr;
    }
    r->opened_ = true;
    return r;
}

Recorder::Recorder(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {
    down_.reserve(16);
}

Recorder::~Recorder() {
    Finish();
}

void Recorder::Fail() {
    failed_ = true;
    // errno is read before building or logging the message can change it.
    failure_ = std::strerror(errno);
    // Open reports its own failure; later ones go to the log, once.
    if (opened_)
        Log::Error("cannot write the recording " + name_ + ": " + failure_ + "; it stops here, the game goes on");
}

void Recorder::Line(const char* text, std::size_t size) {
    if (!file_ || failed_) return;
    if (std::fwrite(text, 1, size, file_) != size) Fail();
}

void Recorder::Flush() {
    if (!file_ || failed_) return;
    if (std::fflush(file_) != 0) Fail();
}

void Recorder::CatchUp() {
    // With 10 frames written and 5 pending, the line is "frames 5  # 15". Events in the same frame
    // find nothing pending and follow each other with no frames line between them.
    if (pending_ == 0) return;
    frames_ += pending_;
    char buf[96];
    const int n = std::snprintf(buf, sizeof buf, "frames %llu  # %llu\n", static_cast<unsigned long long>(pending_),
                                static_cast<unsigned long long>(frames_));
    pending_ = 0;
    Line(buf, static_cast<std::size_t>(n));
}

bool Recorder::IsDown(int finger) const {
    return std::find(down_.begin(), down_.end(), finger) != down_.end();
}

void Recorder::OnTouchDown(int fingerId, glm::vec2 position) {
    CatchUp();
    char buf[128];
    int n = 0;
    // A second press of a finger that is down ends its touch first, which is
    // what the input layer makes of it; the script says so in its own words.
    if (IsDown(fingerId)) {
        n = std::snprintf(buf, sizeof buf, "touch up %d\n", fingerId);
        Line(buf, static_cast<std::size_t>(n));
    } else {
        down_.push_back(fingerId);
    }
    n = std::snprintf(buf, sizeof buf, "touch down %d ", fingerId);
    // Each call holds back the bytes of the separators still to come: 2 here for the space and the
    // newline, 1 below for the newline.
    n += static_cast<int>(FormatFloat(position.x, buf + n, sizeof buf - static_cast<std::size_t>(n) - 2));
    buf[n++] = ' ';
    n += static_cast<int>(FormatFloat(position.y, buf + n, sizeof buf - static_cast<std::size_t>(n) - 1));
    buf[n++] = '\n';
    Line(buf, static_cast<std::size_t>(n));
}

void Recorder::OnTouchMove(int fingerId, glm::vec2 position) {
    // The input layer drops moves of a finger that is up; so does the script.
    if (!IsDown(fingerId)) return;
    CatchUp();
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "touch move %d ", fingerId);
    n += static_cast<int>(FormatFloat(position.x, buf + n, sizeof buf - static_cast<std::size_t>(n) - 2));
    buf[n++] = ' ';
    n += static_cast<int>(FormatFloat(position.y, buf + n, sizeof buf - static_cast<std::size_t>(n) - 1));
    buf[n++] = '\n';
    Line(buf, static_cast<std::size_t>(n));
}

void Recorder::OnTouchUp(int fingerId) {
    if (!IsDown(fingerId)) return;
    std::erase(down_, fingerId);
    CatchUp();
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "touch up %d\n", fingerId);
    Line(buf, static_cast<std::size_t>(n));
}

void Recorder::OnKey(Key key, bool down) {
    // Keys are written as they come, with no record of which are down, unlike touches.
    CatchUp();
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "key %s %s\n", down ? "down" : "up", Input::KeyName(key));
    Line(buf, static_cast<std::size_t>(n));
}

void Recorder::OnScroll(glm::vec2 position, float delta) {
    CatchUp();
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, "scroll ");
    n += static_cast<int>(FormatFloat(position.x, buf + n, sizeof buf - static_cast<std::size_t>(n) - 3));
    buf[n++] = ' ';
    n += static_cast<int>(FormatFloat(position.y, buf + n, sizeof buf - static_cast<std::size_t>(n) - 2));
    buf[n++] = ' ';
    n += static_cast<int>(FormatFloat(delta, buf + n, sizeof buf - static_cast<std::size_t>(n) - 1));
    buf[n++] = '\n';
    Line(buf, static_cast<std::size_t>(n));
}

void Recorder::OnMousePresent(bool present) {
    CatchUp();
    const char* text = present ? "mouse on\n" : "mouse off\n";
    Line(text, std::strlen(text));
}

void Recorder::Paused(bool paused) {
    CatchUp();
    if (paused) {
        // The 6 is the length of the text with its newline; another word needs a new count, as
        // with resume and restart.
        Line("pause\n", 6);
        // A phone may kill a paused game without a word: what was played so
        // far is on disk by now.
        Flush();
    } else {
        Line("resume\n", 7);
    }
}

void Recorder::Restarted() {
    CatchUp();
    Line("restart\n", 8);
    // Fingers held across the restart are forgotten: their moves and releases are dropped until
    // they press again.
    down_.clear();
    Flush();
}

void Recorder::Finish() {
    if (!file_) return;
    // Writes the frames after the last input, without which the replay would end early.
    CatchUp();
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "# the end: %llu frames\n", static_cast<unsigned long long>(frames_));
    Line(buf, static_cast<std::size_t>(n));
    Flush();
    std::FILE* f = file_;
    // Cleared before closing, so a second call, such as the destructor's, returns at once.
    file_ = nullptr;
    // fclose can still fail while writing out buffered text; `failed_` keeps an earlier failure
    // from being reported twice.
    if (std::fclose(f) != 0 && !failed_) Fail();
}

} // namespace th
