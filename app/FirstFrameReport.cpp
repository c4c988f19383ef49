/*
 * Times the first stepped and the first drawn frame from the start of main and prints each once on
 * stderr. MarkProcessStart must come first, because both reports subtract the time it stores.
 */
#include "app/FirstFrameReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace th {
namespace {

double g_mainMs = 0;
bool g_stepped = false;
bool g_drawn = false;

double MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void Report(const char* what, bool& done) {
    // `done` is set only when a line is printed; later calls stop here.
    if (done || !FirstFrameReportWanted()) return;
    done = true;
    std::fprintf(stderr, "first frame %s: %.1f ms after main (main at %.3f ms monotonic)\n", what,
                 MonotonicMs() - g_mainMs, g_mainMs);
    std::fflush(stderr);
}

} // namespace

void MarkProcessStart() {
    g_mainMs = MonotonicMs();
}

bool FirstFrameReportWanted() {
    // Read once, at the first call; unset, empty or "0" means no.
    static const bool wanted = [] {
        const char* v = std::getenv("TH_REPORT_FIRST_FRAME");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return wanted;
}

void ReportFirstFrameStepped() {
    Report("stepped", g_stepped);
}

void ReportFirstFrameDrawn() {
    Report("drawn", g_drawn);
}

} // namespace th
