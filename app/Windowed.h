#pragma once
#include "app/Options.h"

namespace th {

// The desktop player: a window stepping the scene with the wall clock, the
// mouse as one finger and the wheel as a pinch. Returns the exit code.
int RunWindowed(const RunOptions& options);

} // namespace th
