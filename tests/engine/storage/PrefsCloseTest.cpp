// Closing the store with a save point still open keeps what was written in it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/storage/Prefs.h"
#include "tests/engine/storage/PrefsDirFixture.h"

namespace th {
namespace {

namespace fs = std::filesystem;

class PrefsClose : public test::PrefsDirTest {
protected:
};

TEST_F(PrefsClose, OpenTransactionsAreCommittedNotLost) {
    for (int depth = 1; depth <= 2; ++depth) {
        SCOPED_TRACE(depth);
        ASSERT_TRUE(Prefs::Open(dir_));
        Prefs::SetInt("before", depth);
        for (int i = 0; i < depth; ++i)
            Prefs::BeginTransaction();
        Prefs::SetInt("LEVEL1", 10 + depth);
        Prefs::SetString("RESOURCES1", "[{\"name\":\"Wood\",\"amount\":" + std::to_string(depth) + "}]");
        Prefs::DeleteKey("before");
        Prefs::Close();

        ASSERT_TRUE(Prefs::Open(dir_));
        EXPECT_EQ(Prefs::GetInt("LEVEL1"), 10 + depth);
        EXPECT_EQ(Prefs::GetString("RESOURCES1"), "[{\"name\":\"Wood\",\"amount\":" + std::to_string(depth) + "}]");
        EXPECT_FALSE(Prefs::HasKey("before"));
        // And the store works on normally after the reopen: no save point is left open.
        Prefs::SetInt("after", 1);
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir_));
        EXPECT_EQ(Prefs::GetInt("after"), 1);
        Prefs::Close();
    }
}

} // namespace
} // namespace th
