#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/data/Asset.h"
#include "engine/render/Texture.h"

namespace th {

template <class T> class Fields;

// A TrueType font (stb_truetype) with glyph atlases baked on demand.
//
// Glyphs are baked per screen pixel size actually drawn, rounded up to a
// ladder of sizes 12.5% apart (up to 224 px), and drawn with linear
// filtering, so a text stays sharp on a 1248 x 2688 screen and at half that,
// and a text that grows in a tween reuses a few sizes instead of baking
// every frame. An outline is baked as its own grown glyph (round joins,
// one quad per glyph, from a distance transform). Atlas pages are 1024 x 1024
// alpha masks (RGB white).
//
// A font file is checked before it is parsed: every table the parser reads
// must lie inside the file, and every outline, character map and kerning
// table inside its table; a file that fails is refused with the reason logged.
class Font : public Asset {
public:
    // The font file, an asset path (relative, no ".."): looked up under the
    // assets root, then under /usr/share/fonts/truetype.
    std::string file;

    struct Glyph {
        glm::vec4 box{0}; // left, bottom, right, top in bake pixels from the pen (y up)
        glm::vec4 uv{0};  // u0, v0, u1, v1
        int page = -1;    // -1: nothing to draw (a space)
    };

    Font();
    ~Font() override;

    // The game's face (a rounded bold sans); never null, though it may be
    // invalid when no font file exists on the machine.
    static Font* Default();
    static constexpr int kMaxBakeSize = 224;
    static int BakeSizeFor(float pixelSize);

    bool valid();
    // Loads the font from the bytes of a font file (checked first); `what`
    // names it in the messages. False with the error logged, and the font
    // then stays invalid.
    bool LoadFromMemory(std::vector<unsigned char> bytes, const std::string& what);
    // Metrics for an em size.
    float Ascent(float size);
    float Descent(float size); // negative
    float LineHeight(float size);
    float Advance(std::uint32_t codepoint, float size);
    float Kerning(std::uint32_t a, std::uint32_t b, float size);

    // A glyph's place in the atlas is chosen at once; its pixels are drawn
    // (and the outline grown) on a few worker threads while the frame goes
    // on. The page textures wait for them when they are read
    // (Texture::AwaitWriters: the renderer's upload does); FinishBaking
    // waits for all of this font's.
    const Glyph& GetGlyph(std::uint32_t codepoint, int bakeSize, int outline);
    void FinishBaking();
    const Texture* page(int index) const;
    int pageCount() const { return static_cast<int>(pages_.size()); }

    static void Reflect(Fields<Font>& f);

private:
    struct Impl;
    struct Page;
    struct Baking;
    bool EnsureLoaded();
    bool LoadFile(const std::string& path);
    bool Pack(int w, int h, int& page, int& x, int& y);

    std::unique_ptr<Impl> impl_;
    std::shared_ptr<Baking> baking_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::string systemFace_; // the default face's file, chosen by the engine
    bool tried_ = false;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
void DecodeUtf8(const std::string& text, std::vector<std::uint32_t>& out);

} // namespace th
