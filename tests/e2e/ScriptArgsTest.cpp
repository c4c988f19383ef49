// Arguments a script may not give: negative distances and durations are
// refused when the script is checked, before anything runs.
#include "Harness.h"

namespace th::e2e {
namespace {

using ::testing::HasSubstr;

class ScriptArgs : public E2eTest {};

TEST_F(ScriptArgs, NegativeDistancesAndDurationsAreRefused) {
    struct Case {
        const char* line;
        const char* message; // after "<file>:1: "
    };
    const Case cases[] = {
        {"pinch 600 1300 -50 100 1", "pinch: a distance cannot be negative, got '-50'"},
        {"pinch 600 1300 50 -100 1", "pinch: a distance cannot be negative, got '-100'"},
        {"pinch 600 1300 50 100 -1", "pinch: seconds cannot be negative, got '-1'"},
        {"drag 1 1 5 5 -0.5", "drag: seconds cannot be negative, got '-0.5'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const RunResult r = Run(std::string(c.line) + "\nprefs\n");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, HasSubstr(scriptPath() + ":1: " + c.message));
        EXPECT_TRUE(r.Lines().empty()) << "nothing ran";
    }
    // Coordinates may be negative (off screen), and zero distances are fine.
    const RunResult ok = Run("pinch -10 1300 0 100 0.1\ndrag -5 -5 10 10 0\nquit\n");
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

} // namespace
} // namespace th::e2e
