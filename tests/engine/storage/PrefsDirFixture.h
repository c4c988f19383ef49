#pragma once
// Every store test gets its own data folder; the store is closed and the
// folder removed afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/storage/Prefs.h"

namespace th::test {

class PrefsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/th-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        Prefs::Close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string DbFile() const { return (std::filesystem::path(dir_) / "prefs.db").string(); }

    std::string dir_;
};

} // namespace th::test
