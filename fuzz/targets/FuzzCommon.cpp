/*
 * Sets up what the fuzz targets share: a scratch directory, an assets root inside it, a whole-file
 * writer and the table that pairs target names with their functions. The directory and the root
 * are made on first use and kept in function-local statics. Asking for the assets root creates the
 * scratch directory first, because the root lives under it. An exit handler removes the whole
 * scratch tree.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "engine/data/Assets.h"
#include "fuzz/FuzzTargets.h"

namespace th::fuzz {

namespace fs = std::filesystem;

namespace {

std::string MakeScratch() {
    std::string base;
    if (const char* s = std::getenv("TH_FUZZ_SCRATCH"); s && *s) {
        base = s;
    } else if (access("/dev/shm", W_OK) == 0) {
        base = "/dev/shm"; // in memory: the loaders read a file per input
    } else if (const char* t = std::getenv("TMPDIR"); t && *t) {
        base = t;
    } else {
        base = "/tmp";
    }
    // A failure is not checked here: mkdtemp fails in turn when the base directory is missing.
    std::error_code ec;
    fs::create_directories(base, ec);
    // mkdtemp replaces the six trailing X's in place, so `dir` holds the real name afterwards.
    std::string dir = (fs::path(base) / "th-fuzz-XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort(); // nothing can be fuzzed without it
    return dir;
}

std::string MakeAssetsRoot() {
    const fs::path root = fs::path(ScratchDir()) / "assets";
    std::error_code ec;
    fs::create_directories(root / "fuzz", ec);
    // Links the top-level assets beside a real `fuzz` directory, so files written there stay in
    // scratch. An asset entry also called `fuzz` is skipped because that name is taken.
    for (fs::directory_iterator it(TH_ASSETS_DIR, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == "fuzz") continue;
        std::error_code linkError;
        fs::create_symlink(fs::absolute(it->path()), root / it->path().filename(), linkError);
    }
    Assets::SetRoot(root.string());
    return root.string();
}

} // namespace

const std::string& ScratchDir() {
    // Never destroyed: the clean-up at exit still reads it.
    static const std::string* dir = [] {
        auto* d = new std::string(MakeScratch());
        std::atexit([] {
            std::error_code ignored;
            // remove_all deletes symlinks without following them, so the linked assets survive.
            fs::remove_all(ScratchDir(), ignored);
        });
        return d;
    }();
    return *dir;
}

const std::string& AssetsRoot() {
    static const std::string root = MakeAssetsRoot();
    return root;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first lets a failed buffered write show in the result; a file that did not open
    // also gives false.
    return static_cast<bool>(out.flush());
}

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"scene", FuzzScene, SceneLoadsClean},    {"template", FuzzTemplate, TemplateLoadsClean},
        {"asset", FuzzAsset, AssetLoadsClean},    {"record", FuzzRecord, RecordLoadsClean},
        {"script", FuzzScript, ScriptLoadsClean}, {"png", FuzzPng, PngLoadsClean},
        {"font", FuzzFont, FontLoadsClean},
        {"reply", FuzzReply, ReplyLoadsClean},    {"adjson", FuzzAdjson, AdjsonLoadsClean},
    };
    return targets;
}

} // namespace th::fuzz
