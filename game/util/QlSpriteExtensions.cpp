/*
 * Turns a sprite into an independent one by copying its texture's pixels and binding copy and
 * sprite into a single object, returned as a plain Sprite pointer.
 */
#include "game/util/QlSpriteExtensions.h"

#include "engine/core/Log.h"
#include "game/util/QlTexture2DExtensions.h"

namespace th {

namespace {
// A duplicate's texture has no other owner, so the sprite keeps it.
class SpriteWithOwnTexture final : public Sprite {
public:
    std::unique_ptr<Texture> ownTexture;
};
} // namespace

std::unique_ptr<Sprite> QlSpriteExtensions::Duplicate(const Sprite& sprite) {
    const Texture* source = sprite.texture.Get();
    if (!source) {
        Log::Error(sprite.name().empty() ? std::string("Duplicate: a sprite has no texture")
                                         : "Duplicate: the sprite " + sprite.name() + " has no texture");
        return nullptr;
    }
    // An unreadable texture is logged inside this call, so the null is passed on without a second
    // message.
    std::unique_ptr<Texture> texture = QlTexture2DExtensions::Duplicate(*source);
    if (!texture) return nullptr;
    auto copy = std::make_unique<SpriteWithOwnTexture>();
    copy->rect = {0, 0, static_cast<float>(source->width()), static_cast<float>(source->height())};
    copy->pivot = {0.5f, 0.5f};
    // Taken before the move below empties `texture`; moving the owner leaves the Texture at its
    // address.
    copy->texture = texture.get();
    copy->ownTexture = std::move(texture);
    return copy;
}

} // namespace th
