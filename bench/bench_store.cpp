// The stored preferences at a save point and at start-up, in the same run:
// - a save point of 100 / 2,000 changed keys through Prefs (one transaction,
//   as a pause dispatch writes it) against the same upserts with raw SQLite in
//   one transaction on a database of the same settings;
// - opening a store of 50,000 rows against opening an empty one (the open
//   checks the whole file, so this is what a big save costs every launch).
// Prints "store save point ratio (N keys): X (cpu Y)" and "store open ratio (50000
// rows vs empty): X".
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench/Ratios.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"

namespace {

namespace fs = std::filesystem;

std::string TempDir(const char* name) {
    const fs::path p = fs::temp_directory_path() / ("th-bench-store-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::vector<std::string> Keys(int n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        keys.push_back("RESOURCE_" + std::to_string(i) + "1");
    return keys;
}

void BM_PrefsSavePoint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string dir = TempDir("prefs");
    th::Prefs::Open(dir);
    const auto keys = Keys(n);
    int round = 0;
    for (auto _ : state) {
        ++round;
        th::Prefs::BeginTransaction();
        for (int i = 0; i < n; ++i)
            th::Prefs::SetInt(keys[static_cast<std::size_t>(i)], round + i);
        th::Prefs::CommitTransaction();
    }
    th::Prefs::Close();
    fs::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PrefsSavePoint)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RawSqliteSavePoint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string dir = TempDir("raw");
    sqlite3* db = nullptr;
    sqlite3_open((fs::path(dir) / "raw.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, "
                 "fvalue REAL, svalue TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v3(db,
                       "INSERT INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue, "
                       "fvalue = excluded.fvalue, svalue = excluded.svalue",
                       -1, SQLITE_PREPARE_PERSISTENT, &put, nullptr);
    const auto keys = Keys(n);
    int round = 0;
    for (auto _ : state) {
        ++round;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < n; ++i) {
            const std::string& k = keys[static_cast<std::size_t>(i)];
            sqlite3_reset(put);
            sqlite3_bind_text(put, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(put, 2, 0);
            sqlite3_bind_int(put, 3, round + i);
            sqlite3_bind_double(put, 4, 0);
            sqlite3_bind_text(put, 5, "", 0, SQLITE_TRANSIENT);
            sqlite3_step(put);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
    fs::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RawSqliteSavePoint)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

// A store of `rows` values, as big saves leave it: short keys, some JSON.
std::string StoreOf(int rows) {
    const std::string dir = TempDir(("open-" + std::to_string(rows)).c_str());
    th::Prefs::Open(dir);
    th::Prefs::BeginTransaction();
    for (int i = 0; i < rows; ++i) {
        if (i % 4 == 0)
            th::Prefs::SetString("RECORD_" + std::to_string(i) + "1", R"({"name":"Wood","amount":)" +
                                                                          std::to_string(i) +
                                                                          R"(,"at":{"x":1.5,"y":0,"z":-2}})");
        else
            th::Prefs::SetInt("VALUE_" + std::to_string(i) + "1", i);
    }
    th::Prefs::CommitTransaction();
    th::Prefs::Close();
    return dir;
}

void BM_OpenStore(benchmark::State& state) {
    const std::string dir = StoreOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const bool ok = th::Prefs::Open(dir);
        benchmark::DoNotOptimize(ok);
        th::Prefs::Close();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenStore)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    th::Log::SetMinLevel(th::LogLevel::Warning);
    return th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        // The commit's fsync makes real time noisy on a shared machine; the
        // CPU ratio is the steadier figure of the two.
        for (const char* n : {"100", "2000"}) {
            const std::string of = std::string("BM_PrefsSavePoint/") + n;
            const std::string base = std::string("BM_RawSqliteSavePoint/") + n;
            if (const double r = t.Ratio(of, base); r > 0 && t.CpuMs(base) > 0)
                std::printf("store save point ratio (%s keys): %.2f (cpu %.2f)\n", n, r, t.CpuMs(of) / t.CpuMs(base));
        }
        if (const double r = t.Ratio("BM_OpenStore/50000", "BM_OpenStore/0"); r > 0)
            std::printf("store open ratio (50000 rows vs empty): %.2f (%.2f ms vs %.2f ms)\n", r,
                        t.RealMs("BM_OpenStore/50000"), t.RealMs("BM_OpenStore/0"));
    });
}
