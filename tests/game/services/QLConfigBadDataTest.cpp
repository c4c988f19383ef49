// The services' configuration asset with numbers it cannot hold: an error
// naming the file and the field, never an exception out of the loader.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "game/services/QLConfig.h"

namespace th {
namespace {

namespace fs = std::filesystem;

// Each case adds one bad member to an otherwise good file. A number too large for a double spoils
// the whole document and Create returns null. A number that parses but does not fit its field
// costs only that field.
TEST(QLConfigBadData, NumbersOutOfRange) {
    struct Case {
        const char* members;
        bool loads;
        const char* message;
    };
    // 1e400 is beyond a double, 1e300 fits a double but not a float. 4294967298 is 2^32 + 2, so
    // cutting it to 32 bits would give 2 and quietly select a log category; it has to be an error
    // instead.
    const Case cases[] = {
        {R"("InterstitialInterval": 1e400)", false,
         "services/QLConfigData.json: (root): expected valid JSON, got number overflow parsing '1e400'"},
        {R"("InterstitialInterval": 1e300)", true,
         "services/QLConfigData.json: InterstitialInterval: expected a number from -3.40282e+38 to 3.40282e+38"},
        {R"("ABVersion": 1e20)", true, "services/QLConfigData.json: ABVersion: expected an integer from -2147483648"},
        {R"("activeLogs": 4294967298)", true, "services/QLConfigData.json: activeLogs: expected one of None"},
        {R"("NotificationsAuto": [{"minutes": 1e300}])", true,
         "services/QLConfigData.json: NotificationsAuto[0]/minutes: expected an integer"},
    };
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    const fs::path root = fs::temp_directory_path() / ("th-qlconfig-" + std::to_string(static_cast<long>(::getpid())));
    fs::create_directories(root / "services");
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loader reads it.
        std::ofstream(root / "services" / "QLConfigData.json")
            << R"({"type": "QLConfig", "gameQlId": "kept", )" << c.members << "}";
        Assets::SetRoot(root.string());
        // Drops the asset from the previous pass, so that Create reads the file just written.
        Assets::UnloadAll();
        LogCapture log;
        QLConfig* config = QLConfig::Create();
        EXPECT_EQ(config != nullptr, c.loads) << c.members;
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Error))
            << c.members << " logged: " << (log.Entries().empty() ? "nothing" : log.Entries()[0].text);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.members;
        if (config) {
            // The good member beside the bad one is still taken, and the rejected field keeps its
            // default.
            EXPECT_EQ(config->gameQlId, "kept");
            EXPECT_EQ(config->InterstitialInterval, 20.0f);
            EXPECT_EQ(config->ABVersion, 1);
            EXPECT_EQ(config->activeLogs, QLLogCategories::None);
        }
    }
    // The root and the loaded assets are shared by the whole process. Both are put back so that
    // later tests read the shipped files.
    Assets::UnloadAll();
    Assets::SetRoot(TH_ASSETS_DIR);
    fs::remove_all(root);
}

} // namespace
} // namespace th
