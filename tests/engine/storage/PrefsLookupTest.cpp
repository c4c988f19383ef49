// Reading the store from a frame: lookups cost no allocation once warm, and
// the recycled memory behind them keeps every value whole.
#include <gtest/gtest.h>

#include <string>

#include "PrefsDirFixture.h"
#include "engine/storage/Prefs.h"
#include "tests/support/CountingAllocator.h"

namespace th {
namespace {

class PrefsLookupTest : public test::PrefsDirTest {};

TEST_F(PrefsLookupTest, LookupsAllocateNothingOnceWarm) {
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "file store" : "memory store");
        if (file) {
            ASSERT_TRUE(Prefs::Open(dir_));
        }
        Prefs::SetInt("SOUNDEFFECT1", 1);
        Prefs::SetFloat("VOLUME1", 0.5f);
        auto read = [] {
            int sum = Prefs::GetInt("SOUNDEFFECT1", 7) + Prefs::GetInt("ABSENT1", 2);
            sum += Prefs::HasKey("VOLUME1") ? 1 : 0;
            sum += Prefs::GetFloat("VOLUME1", 0) == 0.5f ? 1 : 0;
            return sum;
        };
        for (int i = 0; i < 3; ++i)
            read();
        test::AllocationCounter counter;
        int sum = 0;
        for (int i = 0; i < 100; ++i)
            sum += read();
        EXPECT_EQ(counter.count(), 0u);
        EXPECT_EQ(sum, 500) << "and they read what is stored";
        Prefs::Close();
    }
}

// Texts around every size the recycled blocks come in, and far past them:
// written, read back, overwritten by a shorter and a longer one, and
// reopened from the disk.
TEST_F(PrefsLookupTest, TextsOfEverySizeRoundTrip) {
    ASSERT_TRUE(Prefs::Open(dir_));
    const std::size_t sizes[] = {0, 1, 31, 32, 33, 500, 1023, 1024, 1025, 4096, 70000};
    auto text = [](std::size_t n, char seed) {
        std::string s(n, ' ');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
        return s;
    };
    for (std::size_t n : sizes)
        Prefs::SetString("T" + std::to_string(n), text(n, 'x'));
    for (std::size_t n : sizes) {
        Prefs::SetString("T" + std::to_string(n), text(n / 2, 'y'));
        Prefs::SetString("T" + std::to_string(n), text(n * 2, 'z'));
    }
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir_));
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Prefs::GetString("T" + std::to_string(n)), text(n * 2, 'z'));
    }
}

} // namespace
} // namespace th
