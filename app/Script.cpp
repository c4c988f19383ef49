/*
 * Turns the text of an automation script into a list of typed commands, stopping at the first
 * problem with a message that names file and line. LoadScript reads the file and hands its text to
 * ParseScript, which has SplitWords cut each line into words, finds the command's row in the
 * Signatures table and passes each argument to ReadArg. The table decides how many arguments a
 * command takes and of which kind. Nothing runs here, so what depends on the state of a run, such
 * as a finger already being down, is not checked. After a failure the script still holds the
 * commands before the bad line, so callers must go by the return value.
 */
#include "app/Script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/FloatText.h"

namespace th {
namespace {

// The number has to fill the whole word: ptr must reach the end, so "12px" is refused although it
// starts with a number. A value that reads as infinite or NaN is refused too, which keeps it out
// of coordinates and frame counts.
bool ParseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = ReadFloat(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out);
}

// A value too large for T fails through ec instead of wrapping. For an unsigned T a minus sign is
// not a number at all, so "frames -1" fails here, while the signed finger id needs its own test
// against 0 in ReadArg.
template <class T> bool ParseWhole(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Argument kinds of a command's signature.
enum class Arg {
    Count,    // a whole number of frames, 0 or more
    Finger,   // a finger id, 0 or more
    Coord,    // a pixel coordinate
    Distance, // pixels, 0 or more
    Seconds,  // 0 or more
    Notches,  // wheel notches, either sign
    Switch,   // on or off
    KeyName,
    Path,      // an object path
    Operation, // TYPE.OPERATION
    File,
};

struct Signature {
    const char* name; // as written, "touch down" for the two-word ones
    ScriptCommand::Op op;
    std::vector<Arg> args;
    const char* usage;
    // Allows only the last argument to be left out; its field in the command then keeps its
    // default, which for dump is the empty path.
    bool lastOptional = false;
};

// ParseScript compares names exactly, so a two-word name is stored with one blank. The order of
// numeric kinds in a row is the order in which they land in ScriptCommand::number: drag puts its
// points in 0 to 3 and its seconds in 4. That array has five slots, so a row may hold at most five
// numeric kinds.
const std::vector<Signature>& Signatures() {
    using Op = ScriptCommand::Op;
    static const std::vector<Signature> s = {
        {"frames", Op::Frames, {Arg::Count}, "frames N"},
        {"wait", Op::Wait, {Arg::Seconds}, "wait SECONDS"},
        {"touch down", Op::TouchDown, {Arg::Finger, Arg::Coord, Arg::Coord}, "touch down ID X Y"},
        {"touch move", Op::TouchMove, {Arg::Finger, Arg::Coord, Arg::Coord}, "touch move ID X Y"},
        {"touch up", Op::TouchUp, {Arg::Finger}, "touch up ID"},
        {"tap", Op::Tap, {Arg::Coord, Arg::Coord}, "tap X Y"},
        {"drag", Op::Drag, {Arg::Coord, Arg::Coord, Arg::Coord, Arg::Coord, Arg::Seconds}, "drag X1 Y1 X2 Y2 SECONDS"},
        {"pinch",
         Op::Pinch,
         {Arg::Coord, Arg::Coord, Arg::Distance, Arg::Distance, Arg::Seconds},
         "pinch X Y D1 D2 SECONDS"},
        {"key", Op::KeyPress, {Arg::KeyName}, "key NAME"},
        {"key down", Op::KeyDown, {Arg::KeyName}, "key down NAME"},
        {"key up", Op::KeyUp, {Arg::KeyName}, "key up NAME"},
        {"scroll", Op::Scroll, {Arg::Coord, Arg::Coord, Arg::Notches}, "scroll X Y NOTCHES"},
        {"mouse", Op::Mouse, {Arg::Switch}, "mouse on|off"},
        {"click", Op::Click, {Arg::Path}, "click PATH"},
        {"call", Op::Call, {Arg::Path, Arg::Operation}, "call PATH TYPE.OPERATION"},
        {"pause", Op::Pause, {}, "pause"},
        {"resume", Op::Resume, {}, "resume"},
        {"quit", Op::Quit, {}, "quit"},
        {"crash", Op::Crash, {}, "crash"},
        {"restart", Op::Restart, {}, "restart"},
        {"dump", Op::Dump, {Arg::Path}, "dump [PATH]", true},
        {"prefs", Op::Prefs, {}, "prefs"},
        {"screenshot", Op::Screenshot, {Arg::File}, "screenshot FILE"},
    };
    return s;
}

// Reads one argument into the command; the message when it does not fit.
bool ReadArg(Arg kind, const std::string& word, ScriptCommand& c, int& numberIndex, std::string& error) {
    // Each kind fills its own field, but all decimal kinds share c.number. The caller keeps
    // numberIndex across the arguments of one line: "scroll 10 20 -1" stores 10, 20 and -1 in
    // slots 0, 1 and 2.
    switch (kind) {
    case Arg::Count:
        if (!ParseWhole(word, c.count)) {
            error = "expected a whole number of frames, got '" + word + "'";
            return false;
        }
        return true;
    case Arg::Finger:
        if (!ParseWhole(word, c.finger) || c.finger < 0) {
            error = "expected a finger id (a whole number, 0 or more), got '" + word + "'";
            return false;
        }
        return true;
    case Arg::Coord:
    case Arg::Distance:
    case Arg::Seconds:
    case Arg::Notches: {
        double v = 0;
        if (!ParseDouble(word, v)) {
            error = std::string("expected ") +
                    (kind == Arg::Seconds   ? "seconds"
                     : kind == Arg::Notches ? "wheel notches"
                                            : "pixels") +
                    ", got '" + word + "'";
            return false;
        }
        if ((kind == Arg::Distance || kind == Arg::Seconds) && v < 0) {
            error = std::string(kind == Arg::Seconds ? "seconds" : "a distance") + " cannot be negative, got '" + word +
                    "'";
            return false;
        }
        c.number[numberIndex++] = v;
        return true;
    }
    case Arg::Switch:
        if (word != "on" && word != "off") {
            error = "expected on or off, got '" + word + "'";
            return false;
        }
        c.count = word == "on" ? 1 : 0;
        return true;
    case Arg::KeyName:
        c.key = Input::KeyFromName(word);
        if (c.key == Key::Unknown) {
            error = "unknown key '" + word + "'";
            return false;
        }
        return true;
    case Arg::Path:
    case Arg::File:
        c.path = word;
        return true;
    case Arg::Operation: {
        // The last dot splits, so the type may contain dots itself: "A.B.Run" gives type "A.B" and
        // operation "Run". ".Run" and "A." are refused, since one half would be empty.
        const std::size_t dot = word.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == word.size()) {
            error = "expected TYPE.OPERATION, got '" + word + "'";
            return false;
        }
        c.type = word.substr(0, dot);
        c.operation = word.substr(dot + 1);
        return true;
    }
    }
    return false;
}

} // namespace

// One pass with i as the cursor: each round skips a blank, stops at a comment or collects a word.
// A quote opens only at the start of a word; inside a bare word it is an ordinary character.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char ch = line[i];
        // Counting '\r' as a blank lets scripts with Windows line endings parse like the others.
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        if (ch == '#') break;
        std::string word;
        if (ch == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                // A backslash escapes only a quote or another backslash; before anything else it
                // stays in the word.
                if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) q = line[i++];
                word += q;
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            // '#' also ends a bare word, so "frames 3#x" reads as "frames 3", and a path
            // containing '#' needs quotes.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                word += line[i++];
            }
        }
        // A quoted empty word is pushed as well and counts as an argument.
        words.push_back(std::move(word));
    }
    return true;
}

bool ParseScript(std::string_view text, std::string file, Script& script, std::string& error) {
    script.file = std::move(file);
    script.commands.clear();
    std::vector<std::string> words;
    int lineNumber = 0;
    std::size_t start = 0;
    // With <=, text that ends in a newline gets one more, empty line, which yields no words and is
    // skipped. Empty text is a valid script without commands.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        auto fail = [&](const std::string& message) {
            error = script.file + ":" + std::to_string(lineNumber) + ": " + message;
            return false;
        };

        std::string problem;
        if (!SplitWords(line, words, problem)) return fail(problem);
        if (words.empty()) continue;

        std::string name = words[0];
        std::size_t first = 1;
        if (name == "touch") {
            if (words.size() < 2) return fail("touch needs down, move or up: touch down|move ID X Y, touch up ID");
            name += " " + words[1];
            first = 2;
        } else if (name == "key" && words.size() >= 3 && (words[1] == "down" || words[1] == "up")) {
            // "key down" alone presses the Down arrow; with a name after it, it is the raw press.
            name += " " + words[1];
            first = 2;
        }
        const Signature* sig = nullptr;
        for (const Signature& s : Signatures()) {
            if (name == s.name) sig = &s;
        }
        if (!sig) {
            if (words[0] == "touch") return fail("unknown touch command '" + words[1] + "' (down, move or up)");
            return fail("unknown command '" + words[0] + "'");
        }
        const std::size_t given = words.size() - first;
        const std::size_t needed = sig->args.size();
        // "dump" alone passes: 0 given, 1 needed, and the last is optional. "drag 1 2 3" fails
        // with 3 against 5.
        if (given > needed || (given < needed && !(sig->lastOptional && given + 1 == needed))) {
            return fail(std::string(sig->name) + " takes " + std::to_string(needed) +
                        (sig->lastOptional ? " optional" : "") + (needed == 1 ? " argument" : " arguments") + ", got " +
                        std::to_string(given) + " (usage: " + sig->usage + ")");
        }
        ScriptCommand c;
        c.op = sig->op;
        c.line = lineNumber;
        int numberIndex = 0;
        // Runs over the arguments given, not those needed, so an omitted optional one is never
        // read.
        for (std::size_t a = 0; a < given; ++a) {
            if (!ReadArg(sig->args[a], words[first + a], c, numberIndex, problem)) {
                return fail(std::string(sig->name) + ": " + problem);
            }
        }
        script.commands.push_back(std::move(c));
        if (end == text.size()) break;
    }
    return true;
}

bool LoadScript(const std::string& file, Script& script, std::string& error) {
    // A folder opens as a stream that reads nothing: it would run as an empty script.
    std::error_code ec;
    // The error_code overload does not throw; for a missing file it returns false, and opening the
    // stream below reports the problem.
    if (std::filesystem::is_directory(file, ec)) {
        error = "cannot read the script " + file + ": it is a directory";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + file;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read the script " + file + ": a read error";
        return false;
    }
    return ParseScript(text.str(), file, script, error);
}

} // namespace th
