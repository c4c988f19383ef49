#pragma once

namespace th {

// TH_REPORT_FIRST_FRAME=1: the game prints on stderr, once each,
//   first frame stepped: <ms> ms after main (main at <ms> ms monotonic)
//   first frame drawn: <ms> ms after main (main at <ms> ms monotonic)
// the first when its first scene frame has run (drawn or not: a headless run
// draws only for screenshots), the second when the renderer has finished its
// first frame, the driver's work included (it waits with glFinish). The clock
// starts at the top of main: the kernel's start time of the process
// (/proc/self/stat) counts in ticks of 10 ms, too coarse here; what comes
// before main (exec, the dynamic loader) is what the monotonic time of main
// lets a launcher add from its own clock.

// Reads the clock; the first thing main does.
void MarkProcessStart();
bool FirstFrameReportWanted();
void ReportFirstFrameStepped();
void ReportFirstFrameDrawn();

} // namespace th
