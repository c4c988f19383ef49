// Images (PNG and whatever else stb_image reads) and TrueType fonts.
#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "fuzz/FuzzTargets.h"

namespace th::fuzz {

namespace {

// ---- the seams

std::unique_ptr<Texture> LoadImageBytes(std::string_view bytes) {
    const std::string file = ScratchDir() + "/image.png";
    if (!WriteFile(file, bytes)) return nullptr;
    return Texture::LoadFile(file);
}

// The bytes are checked before the parser sees them.
bool LoadFontBytes(Font& font, std::string_view bytes) {
    return font.LoadFromMemory(std::vector<unsigned char>(bytes.begin(), bytes.end()), "fuzz/font.ttf");
}

// ----

bool RunPng(std::string_view bytes) {
    LogCapture log;
    auto texture = LoadImageBytes(bytes);
    bool ok = texture && texture->width() > 0 && texture->height() > 0;
    if (texture) {
        const auto& pixels = texture->pixels32();
        if (pixels.size() != static_cast<std::size_t>(texture->width()) * texture->height()) __builtin_trap();
        // Touch the corners: the pixels must be all there.
        (void)texture->GetPixel(0, 0);
        (void)texture->GetPixel(texture->width() - 1, texture->height() - 1);
    }
    return ok && log.Count(LogLevel::Error) == 0;
}

bool RunFont(std::string_view bytes) {
    LogCapture log;
    Font font;
    font.SetName("Fuzz");
    const bool ok = LoadFontBytes(font, bytes);
    if (ok) {
        (void)font.Ascent(32);
        (void)font.Descent(32);
        (void)font.LineHeight(32);
        // Letters, a kerned pair, an accent, a missing glyph; plain and outlined.
        const std::uint32_t text[] = {'A', 'V', 'g', 0xE9, 0x4E2D, 0xFFFD};
        std::uint32_t previous = 0;
        for (std::uint32_t cp : text) {
            (void)font.Advance(cp, 32);
            (void)font.Kerning(previous, cp, 32);
            (void)font.GetGlyph(cp, 32, 0);
            (void)font.GetGlyph(cp, 20, 2);
            previous = cp;
        }
    }
    return ok && log.Count(LogLevel::Error) == 0;
}

} // namespace

int FuzzPng(const std::uint8_t* data, std::size_t size) {
    RunPng(Bytes(data, size));
    return 0;
}
int FuzzFont(const std::uint8_t* data, std::size_t size) {
    RunFont(Bytes(data, size));
    return 0;
}

bool PngLoadsClean(std::string_view bytes) {
    return RunPng(bytes);
}
bool FontLoadsClean(std::string_view bytes) {
    return RunFont(bytes);
}

} // namespace th::fuzz
