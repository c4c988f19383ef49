#pragma once
#include <memory>

#include "engine/render/Texture.h"

namespace th {

struct QlSpriteExtensions {
    // A new sprite over the whole of a Duplicate of the sprite's texture
    // (rect 0, 0, width, height), pivot at the centre, the engine's defaults
    // otherwise (no border, 100 pixels per unit).
    //
    // The returned sprite owns its texture copy: the copy lives exactly as
    // long as the sprite, so keeping the one pointer is enough and the
    // sprite's `texture` can never dangle. Keep the sprite for as long as a
    // widget draws it.
    //
    // nullptr with an error logged when the sprite has no texture or its
    // texture is not readable.
    static std::unique_ptr<Sprite> Duplicate(const Sprite& sprite);
};

} // namespace th
