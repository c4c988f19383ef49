/*
 * Copies and recolours textures through their CPU pixels, with a GPU read as the fallback for
 * copying. DuplicateReadable sends readable sources through Duplicate and the others through the
 * renderer, while ReplaceColor edits the given texture in place.
 */
#include "game/util/QlTexture2DExtensions.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace th {

namespace {
std::string Describe(const Texture& texture) {
    return texture.name().empty() ? std::string("a texture") : "the texture " + texture.name();
}
} // namespace

std::unique_ptr<Texture> QlTexture2DExtensions::Duplicate(const Texture& texture) {
    if (!texture.readable()) {
        Log::Error("Duplicate: " + Describe(texture) + " is not readable");
        return nullptr;
    }
    auto copy = std::make_unique<Texture>(texture.width(), texture.height());
    copy->pixels32() = texture.pixels32();
    return copy;
}

std::unique_ptr<Texture> QlTexture2DExtensions::DuplicateReadable(const Texture& texture) {
    if (texture.readable()) {
        // Duplicate gives null only for an unreadable source, which the test above rules out, so
        // the result is used unchecked.
        std::unique_ptr<Texture> copy = Duplicate(texture);
        copy->Apply();
        return copy;
    }
    auto copy = std::make_unique<Texture>();
    if (!Renderer::ReadTexture(texture, *copy)) return nullptr;
    return copy;
}

void QlTexture2DExtensions::ReplaceColor(Texture& texture, const Color& color, const Color& colorReplace) {
    if (!texture.readable()) {
        Log::Error("ReplaceColor: " + Describe(texture) + " is not readable");
        return;
    }
    const Color32 replacement = Color32::From(colorReplace);
    // Taken by reference, so the assignment writes into the texture's own pixels.
    for (Color32& p : texture.pixels32()) {
        if (p.ToColor() == color) p = replacement;
    }
}

} // namespace th
