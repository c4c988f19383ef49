#pragma once
// Fuzz entry points for every reader of outside data. Each takes one input
// as bytes, feeds it through the game's own loader and returns 0 (libFuzzer's
// contract). The libFuzzer executables (fuzz/Main.cpp) and the suite's replay
// of the seed corpus and the regression inputs (tests/fuzz) call the same
// functions, so an input that once crashed is replayed by the ordinary build.
//
// Each target reaches its loader in one place (the Load* seams in its source),
// so moving a target onto an in-memory entry point changes one function.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace th::fuzz {

int FuzzScene(const std::uint8_t* data, std::size_t size);
int FuzzTemplate(const std::uint8_t* data, std::size_t size);
int FuzzAsset(const std::uint8_t* data, std::size_t size);
int FuzzRecord(const std::uint8_t* data, std::size_t size);
int FuzzScript(const std::uint8_t* data, std::size_t size);
int FuzzPng(const std::uint8_t* data, std::size_t size);
int FuzzFont(const std::uint8_t* data, std::size_t size);
int FuzzReply(const std::uint8_t* data, std::size_t size);
int FuzzAdjson(const std::uint8_t* data, std::size_t size);

// The same loads, telling whether the input was taken without a single error
// logged: every seed of the corpus must be, or the target no longer reaches
// the loader it is meant to (a moved asset root, a refused path).
bool SceneLoadsClean(std::string_view bytes);
bool TemplateLoadsClean(std::string_view bytes);
bool AssetLoadsClean(std::string_view bytes);
bool RecordLoadsClean(std::string_view bytes);
bool ScriptLoadsClean(std::string_view bytes);
bool PngLoadsClean(std::string_view bytes);
bool FontLoadsClean(std::string_view bytes);
bool ReplyLoadsClean(std::string_view bytes);
bool AdjsonLoadsClean(std::string_view bytes);

struct Target {
    const char* name; // the folder under fuzz/corpus, fuzz/regressions and fuzz/pending
    int (*entry)(const std::uint8_t*, std::size_t);
    bool (*loadsClean)(std::string_view);
};
const std::vector<Target>& Targets();

// A scratch folder in memory where possible (/dev/shm), made once per
// process: the loaders that only read files get their input written here.
const std::string& ScratchDir();
// The assets root the targets load with: the game's assets folders, seen
// through links, beside a folder "fuzz" that receives the inputs, so that an
// input naming "materials/Ground" or "templates/..." finds the real ones.
const std::string& AssetsRoot();
// Writes bytes to a file (replacing it); false when it cannot.
bool WriteFile(const std::string& path, std::string_view bytes);

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace th::fuzz
