#include "app/Windowed.h"

#include <cstdio>

namespace th {

// The window, its renderer and the mouse-as-finger input are not in this
// build yet: say so plainly rather than pretend to play.
int RunWindowed(const RunOptions&) {
    std::fputs("timberholm: this build has no window yet; run it with --headless (see --help)\n", stderr);
    return kExitFailure;
}

} // namespace th
