#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"
#include "game/core/QLBehaviour.h"

namespace th {

// Base of the components that load assets by path from the asset folders:
// single assets, whole folders, numbered series and JSON records kept as
// text. It also defers the release of assets nothing uses to the next frame.
class AResourcesManager : public QLBehaviour {
public:
    // The asset of type T at `path`, or nullptr.
    template <class T> T* Load(std::string_view path) const { return Assets::Load<T>(path); }

    // Every T in the folder `path`, keyed by asset name.
    template <class T> std::map<std::string, T*> LoadDictionary(std::string_view path) const {
        std::map<std::string, T*> out = Assets::LoadAll<T>(path);
        DebugLog(CountLine(path, out.size(), TypeName<T>()));
        return out;
    }

    // `path` + startIndex, `path` + (startIndex + 1), ... up to the first
    // number that has no asset; later numbers are not looked at.
    template <class T> std::vector<T*> LoadIterator(std::string_view path, int startIndex) const {
        std::vector<T*> out;
        std::string name(path);
        const std::size_t stem = name.size();
        for (int i = startIndex;; ++i) {
            name.resize(stem);
            name += std::to_string(i);
            T* asset = Load<T>(name);
            if (!asset) break;
            out.push_back(asset);
        }
        DebugLog(CountLine(path, out.size(), TypeName<T>()));
        return out;
    }

    // The record of type T in the JSON text asset `file`; nullopt when there
    // is no such asset or its text is not JSON (the error names the file).
    // A member that does not fit is reported and keeps T's default.
    template <class T> std::optional<T> LoadJson(std::string_view file) const {
        const std::optional<std::string> text = Assets::LoadText(file);
        if (!text) {
            DebugLog("[JSON]: " + std::string(file) + " not found !");
            return std::nullopt;
        }
        ReadContext ctx{std::string(file)};
        Json j;
        if (!ParseJson(*text, j, ctx)) return std::nullopt;
        T out{};
        try {
            FieldCodec<T>::Read(j, out, ctx);
        } catch (const std::exception& e) {
            ctx.ErrorException(e);
            return std::nullopt;
        }
        return out;
    }

    // Asks for a release of the assets nothing refers to, at the next frame.
    void UnloadUnusedAssets() { _needUnload = true; }
    bool needUnload() const { return _needUnload; }

    // The loaders' log line, written only when the configuration's
    // activeLogs is the resource-loading category alone.
    static void DebugLog(std::string_view message);
    // Kept for the callers that check a folder's size; checks nothing.
    template <class T> void DebugCheckNbResources(std::string_view, int) const {}

    static void Reflect(Fields<AResourcesManager>& f);

protected:
    void Update() override;

    template <class T> static std::string TypeName() { return detail::DisplayTypeName(typeid(T)); }
    static std::string CountLine(std::string_view path, std::size_t count, const std::string& typeName);

private:
    bool _needUnload = false;
};

} // namespace th
