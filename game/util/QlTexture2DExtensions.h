#pragma once
#include <memory>

#include "engine/core/Color.h"
#include "engine/render/Texture.h"

namespace th {

// Copies and recolouring of textures. Copies belong to the caller. A new
// texture is sent to the GPU by the first draw that uses it; after changing
// pixels of one that was drawn already, call Apply.
struct QlTexture2DExtensions {
    // A texture of the same size with the source's pixels and the engine's
    // defaults for everything else (filter, wrap). Reads the CPU pixels, so
    // an unreadable source gives nullptr with an error logged: use
    // DuplicateReadable for those.
    static std::unique_ptr<Texture> Duplicate(const Texture& texture);

    // A readable copy of any texture. A readable source gives its CPU pixels;
    // an unreadable one (its pixels only on the GPU) is read back from the
    // GPU at the size it was uploaded with, which needs the GL context
    // current. nullptr with an error logged when there is nothing to read.
    static std::unique_ptr<Texture> DuplicateReadable(const Texture& texture);

    // Every pixel equal to `color` under the engine's colour equality (the
    // pixel as a float colour) becomes `colorReplace`. Written to the CPU
    // pixels only: Apply to show it. An unreadable texture is left alone with
    // an error logged.
    static void ReplaceColor(Texture& texture, const Color& color, const Color& colorReplace);
};

} // namespace th
