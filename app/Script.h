#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace th {

// Automation scripts: one command a line; blank lines are fine and '#'
// starts a comment. Screen points are pixels, origin at the bottom left.
// Words are separated by blanks; "double quotes" keep a path with blanks in
// one word ("Main Camera/Rig").
//
//   frames N                     run N frames
//   wait SECONDS                 run the frames that take SECONDS of loop time
//   touch down ID X Y            raw touch events, seen at the next frame
//   touch move ID X Y
//   touch up ID
//   tap X Y                      down, a frame, up, a frame
//   drag X1 Y1 X2 Y2 SECONDS     down and a frame; a move and a frame for each
//                                frame of SECONDS (at least one); up and a frame
//   pinch X Y D1 D2 SECONDS      two fingers on a horizontal line centred on
//                                X Y, their distance going from D1 to D2, timed
//                                as drag
//   key NAME                     press, a frame, release, a frame
//   key down NAME                raw key events, seen at the next frame
//   key up NAME
//   scroll X Y NOTCHES           the mouse wheel at a point, seen at the next
//                                frame (read as a pinch; NOTCHES may be < 0)
//   mouse on|off                 a mouse is present (the wheel and pinches
//                                zoom at the mouse's speed) or not
//   click PATH                   tap the centre of the widget on PATH
//   call PATH TYPE.OPERATION     an argument-free operation TYPE registers,
//                                on the TYPE component of the object at PATH
//   pause | resume               the application going to the background and back
//   quit                         quit handlers, then exit 0
//   crash                        the process ends at once (exit 86), no handlers
//   restart                      quit handlers, then the scene launched afresh
//   dump [PATH]                  one JSON line on stdout: the object's subtree,
//                                or every root without PATH
//   prefs                        one JSON line on stdout: every stored preference
//   screenshot FILE              a PNG of the last drawn frame
// Tap, drag and pinch use the lowest finger ids the script is not holding
// down. Frames go on while paused. See ScriptRunner.h for the run's ending.

// One line of an automation script, parsed.
struct ScriptCommand {
    enum class Op {
        Frames,
        Wait,
        TouchDown,
        TouchMove,
        TouchUp,
        Tap,
        Drag,
        Pinch,
        KeyPress,
        KeyDown,
        KeyUp,
        Scroll,
        Mouse,
        Click,
        Call,
        Pause,
        Resume,
        Quit,
        Crash,
        Restart,
        Dump,
        Prefs,
        Screenshot,
    };
    Op op = Op::Frames;
    int line = 0;
    std::uint64_t count = 0; // frames N; mouse on (1) or off (0)
    int finger = 0;          // touch ...
    double number[5] = {};   // coordinates, distances, seconds in command order
    Key key = Key::Unknown;  // key NAME
    std::string path;        // click, call, dump (empty: the whole scene); screenshot's file
    std::string type;        // call TYPE.OPERATION
    std::string operation;
};

struct Script {
    std::string file; // as named on the command line; errors start with it
    std::vector<ScriptCommand> commands;
};

// Parses the whole script before anything runs, so a typo on the last line
// fails before the first frame. Errors read "<file>:<line>: <message>".
bool ParseScript(std::string_view text, std::string file, Script& script, std::string& error);
// The file's text through ParseScript; a folder or a file that cannot be read is
// an error ("cannot read the script <file>: it is a directory").
bool LoadScript(const std::string& file, Script& script, std::string& error);

// Splits a line into words: blanks separate, "double quotes" keep blanks
// (with \" and \\ inside), '#' outside quotes starts a comment. False with
// the reason on an unterminated quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error);

} // namespace th
