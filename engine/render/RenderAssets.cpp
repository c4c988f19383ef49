// Asset loaders the renderer brings: PNG (and the other stb_image formats)
// as textures.
#include "engine/data/Assets.h"
#include "engine/render/Texture.h"

namespace th {
namespace {

const bool g_registered = [] {
    auto image = [](const std::string& file) -> std::unique_ptr<Asset> { return Texture::LoadFile(file); };
    Assets::RegisterLoader(".png", image);
    Assets::RegisterLoader(".jpg", image);
    return true;
}();

} // namespace
} // namespace th
