// The shipped main scene through the real binary: a source gathered by path
// from a script fills the stock, which a pause stores and the next launch
// reads back.
#include <nlohmann/json.hpp>

#include "Harness.h"

namespace th::e2e {
namespace {

class Gather : public E2eTest {
protected:
    // The stored stock, by name, from a `prefs` line.
    static std::map<std::string, int> Stock(const Json& prefs) {
        std::map<std::string, int> out;
        if (!prefs.contains("RESOURCES1")) return out;
        for (const Json& r : Json::parse(prefs["RESOURCES1"].get<std::string>()))
            out[r["name"].get<std::string>()] = r["amount"].get<int>();
        return out;
    }
};

TEST_F(Gather, ATreeGatheredByPathIsInTheStockAfterAPauseAndAtTheNextLaunch) {
    const RunResult first = RunMain("frames 10\n"
                                    "click MenuHome/bPlay\n"
                                    "call ResourceSpawner/Tree2 RESGenerator.Gather\n"
                                    "wait 3\n"
                                    "pause\n"
                                    "prefs\n"
                                    "resume\n"
                                    "quit\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::vector<Json> lines = first.Lines();
    ASSERT_EQ(lines.size(), 1u) << first.out;
    const auto stock = Stock(lines[0]);
    ASSERT_EQ(stock.count("Log"), 1u) << lines[0].dump();
    EXPECT_GE(stock.at("Log"), 2);
    EXPECT_LE(stock.at("Log"), 4);

    // A new launch restores it; the count stays what it was.
    const RunResult second = RunMain("frames 5\npause\nprefs\nresume\nquit\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Stock(second.Lines().at(0)), stock);
}

} // namespace
} // namespace th::e2e
