#pragma once
#include "app/Options.h"

namespace th {

// Runs the scene without a window at the fixed frame duration: the script
// when one is given, else until the scene quits, --frames runs out or a
// signal arrives (the quit handlers run in every case). Returns the exit code.
int RunHeadless(const RunOptions& options);

} // namespace th
