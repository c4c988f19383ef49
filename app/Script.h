#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace th {

// One line of an automation script, parsed.
struct ScriptCommand {
    enum class Op {
        Frames, Wait,
        TouchDown, TouchMove, TouchUp, Tap, Drag, Pinch, KeyPress, Click,
        Call, Pause, Resume, Quit, Crash, Restart,
        Dump, Prefs, Screenshot,
    };
    Op op = Op::Frames;
    int line = 0;
    std::uint64_t count = 0;   // frames N
    int finger = 0;            // touch ...
    double number[5] = {};     // coordinates, distances, seconds in command order
    Key key = Key::Unknown;    // key NAME
    std::string path;          // click, call, dump (empty: the whole scene); screenshot's file
    std::string type;          // call TYPE.OPERATION
    std::string operation;
};

struct Script {
    std::string file;  // as named on the command line; errors start with it
    std::vector<ScriptCommand> commands;
};

// Parses the whole script before anything runs, so a typo on the last line
// fails before the first frame. Errors read "<file>:<line>: <message>".
bool ParseScript(std::string_view text, std::string file, Script& script, std::string& error);
bool LoadScript(const std::string& file, Script& script, std::string& error);

// Splits a line into words: blanks separate, "double quotes" keep blanks
// (with \" and \\ inside), '#' outside quotes starts a comment. False with
// the reason on an unterminated quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error);

} // namespace th
