// Scene files, templates and data assets: the JSON readers of engine/data.
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Dump.h"
#include "engine/scene/Scene.h"
#include "fuzz/FuzzTargets.h"

namespace th::fuzz {

namespace {

// ---- the seams: where each target hands its bytes to the loader

bool LoadSceneBytes(Scene& scene, std::string_view bytes) {
    return LoadSceneText(scene, bytes, "fuzz/scene.json") == SceneLoadResult::Loaded;
}

Template* LoadTemplateBytes(std::string_view bytes) {
    // The cast gives null when the text loads as another kind of asset, and RunTemplate then
    // reports failure.
    return dynamic_cast<Template*>(Assets::LoadJsonText("fuzz/template", bytes));
}

Asset* LoadAssetBytes(std::string_view bytes) {
    return Assets::LoadJsonText("fuzz/asset", bytes);
}

// ----

// The state dump reads back every field the file set.
void DumpAll(const Scene& scene) {
    (void)DumpScene(scene).dump();
}

bool RunScene(std::string_view bytes) {
    // Created before the load so that errors from every later step are counted, unloading
    // included.
    LogCapture log;
    bool ok = false;
    {
        // The inner block destroys the scene before UnloadAll, so its objects are gone when the
        // assets they may use are unloaded.
        Scene scene;
        ok = LoadSceneBytes(scene, bytes);
        // Runs even after a failed load, so a partly filled scene is dumped as well.
        DumpAll(scene);
    }
    Assets::UnloadAll();
    return ok && log.Count(LogLevel::Error) == 0;
}

bool RunTemplate(std::string_view bytes) {
    LogCapture log;
    bool ok = false;
    {
        Scene scene;
        if (Template* t = LoadTemplateBytes(bytes)) {
            // Two copies: the second copies from a template already copied once.
            SceneObject* first = Instantiate(*t);
            SceneObject* second = Instantiate(*t, first);
            // Both copies must succeed; an input that gives no template leaves this false.
            ok = first && second;
            DumpAll(scene);
        }
    }
    Assets::UnloadAll();
    return ok && log.Count(LogLevel::Error) == 0;
}

bool RunAsset(std::string_view bytes) {
    LogCapture log;
    bool ok = false;
    if (Asset* a = LoadAssetBytes(bytes)) {
        // Set before the type lookup: an asset without type information still counts as loaded, it
        // is just not written out.
        ok = true;
        if (const TypeInfo* type = TypeRegistry::Of(*a)) {
            WriteContext ctx;
            (void)type->WriteObject(*a, ctx).dump();
        }
    }
    // Comes after the last use of `a`, which this function does not own.
    Assets::UnloadAll();
    return ok && log.Count(LogLevel::Error) == 0;
}

} // namespace

// The result is dropped because a refused input is an ordinary outcome in a fuzz run.
int FuzzScene(const std::uint8_t* data, std::size_t size) {
    RunScene(Bytes(data, size));
    return 0;
}
int FuzzTemplate(const std::uint8_t* data, std::size_t size) {
    RunTemplate(Bytes(data, size));
    return 0;
}
int FuzzAsset(const std::uint8_t* data, std::size_t size) {
    RunAsset(Bytes(data, size));
    return 0;
}

bool SceneLoadsClean(std::string_view bytes) {
    return RunScene(bytes);
}
bool TemplateLoadsClean(std::string_view bytes) {
    return RunTemplate(bytes);
}
bool AssetLoadsClean(std::string_view bytes) {
    return RunAsset(bytes);
}

} // namespace th::fuzz
