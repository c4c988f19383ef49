#include "engine/ui/UiAssets.h"

#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"

namespace th {

void SpriteAsset::Reflect(Fields<SpriteAsset>& f) {
    f.Field("texture", &Sprite::texture)
        .Field("rect", &Sprite::rect)
        .Field("pivot", &Sprite::pivot)
        .Field("border", &Sprite::border)
        .Field("pixelsPerUnit", &Sprite::pixelsPerUnit);
}
TH_REGISTER_TYPE_NAMED(SpriteAsset, void, "Sprite")

namespace {
// PNG files load as textures ("ui/panel" -> assets/ui/panel.png), which the
// sprite assets above point at.
const bool kPngLoader = [] {
    Assets::RegisterLoader(".png", [](const std::string& file) -> std::unique_ptr<Asset> {
        auto t = Texture::LoadFile(file);
        if (t) t->filter = Texture::Filter::Bilinear;
        return t;
    });
    return true;
}();
} // namespace

} // namespace th
