// The engine log: levels, printing, and captures for tests.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Log.h"

namespace th {
namespace {

// The least level is shared by the whole program, so it is saved before each test and put back
// afterwards. TearDown also runs when an ASSERT ends the test early, so a changed level does not
// leak into the next one.
class Logging : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Log::MinLevel(); }
    void TearDown() override { Log::SetMinLevel(saved_); }

private:
    LogLevel saved_ = LogLevel::Info;
};

TEST_F(Logging, CaptureKeepsEveryMessageWithItsLevelInOrder) {
    LogCapture capture;
    Log::Debug("d");
    Log::Info("Loading Maps/Island");
    Log::Warning("w");
    Log::Error("Error: Gold no resource with this name exist.");
    // Goes through the general function with an explicit level and counts with the others, so
    // there are two warnings: w and w2.
    Log::Write(LogLevel::Warning, "w2");

    // Has to be an ASSERT, since the lines below index into the entries.
    ASSERT_EQ(capture.Entries().size(), 5u);
    EXPECT_EQ(capture.Entries()[1].level, LogLevel::Info);
    EXPECT_EQ(capture.Entries()[1].text, "Loading Maps/Island");
    EXPECT_EQ(capture.Entries()[3].text, "Error: Gold no resource with this name exist.");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2u);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(capture.Contains("no resource with this name"));
    EXPECT_TRUE(capture.Contains("no resource", LogLevel::Error));
    EXPECT_FALSE(capture.Contains("Maps/Island", LogLevel::Warning)) << "Contains honours the least level";
    EXPECT_FALSE(capture.Contains("absent"));
    capture.Clear();
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(Logging, NestedCapturesBothRecordWhatIsWrittenWhileTheyLive) {
    LogCapture outer;
    Log::Info("before");
    {
        LogCapture inner;
        Log::Warning("during");
        EXPECT_EQ(inner.Entries().size(), 1u);
    }
    // The inner capture is gone by now, and its end must not stop the outer one from recording.
    Log::Info("after");
    ASSERT_EQ(outer.Entries().size(), 3u);
    EXPECT_EQ(outer.Entries()[1].text, "during");
}

// One row of the printing table. The printed text is everything expected on stderr, and an empty
// one means that nothing may appear.
struct PrintCase {
    const char* name;
    LogLevel minLevel;
    LogLevel level;
    int capture; // 0: none, 1: silent capture, 2: echoing capture
    const char* printed;
};
void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
}

// Deriving from Logging as well brings the saving and restoring of the level to each parameterised
// case.
class LogPrinting : public Logging, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(LogPrinting, ReachesStderrAsTheLevelAndCaptureAllow) {
    const PrintCase& c = GetParam();
    Log::SetMinLevel(c.minLevel);
    EXPECT_EQ(Log::MinLevel(), c.minLevel);
    std::string printed;
    {
        // An optional lets the capture exist in some cases only, while still ending with this
        // block.
        std::optional<LogCapture> capture;
        if (c.capture) capture.emplace(c.capture == 2);
        ::testing::internal::CaptureStderr();
        Log::Write(c.level, "Tree felled");
        printed = ::testing::internal::GetCapturedStderr();
        if (capture) {
            // A capture sees the message whatever is printed.
            EXPECT_EQ(capture->Entries().size(), 1u);
        }
    }
    EXPECT_EQ(printed, c.printed);
}

// The silent capture holds back even an error that the level allows. An echoing one prints, but
// still obeys the least level, so Info under Error gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Log, LogPrinting,
    ::testing::Values(PrintCase{"AtTheLevel", LogLevel::Warning, LogLevel::Warning, 0, "[warning] Tree felled\n"},
                      PrintCase{"Above", LogLevel::Info, LogLevel::Error, 0, "[error] Tree felled\n"},
                      PrintCase{"Below", LogLevel::Warning, LogLevel::Info, 0, ""},
                      PrintCase{"DebugWhenAllowed", LogLevel::Debug, LogLevel::Debug, 0, "[debug] Tree felled\n"},
                      PrintCase{"SilentCapture", LogLevel::Debug, LogLevel::Error, 1, ""},
                      PrintCase{"EchoingCapture", LogLevel::Info, LogLevel::Info, 2, "[info] Tree felled\n"},
                      PrintCase{"EchoingCaptureBelowTheLevel", LogLevel::Error, LogLevel::Info, 2, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace th
