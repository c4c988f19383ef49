// Every test process hears through OpenAL Soft's null output unless the
// environment already chose one (the wave-output test's child process does).
#include <cstdlib>

namespace {
const bool kNullOutput = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();
} // namespace
