#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "engine/core/Log.h"
#include "engine/data/Reflect.h"

namespace th {

void Font::Reflect(Fields<Font>& f) {
    f.Field("file", &Font::file);
}
TH_REGISTER_TYPE(Font, void)

namespace {
constexpr int kPageSize = 1024;
const char* const kDefaultFaces[] = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
} // namespace

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

struct Font::Page {
    Texture texture{kPageSize, kPageSize};
    stbrp_context pack{};
    std::vector<stbrp_node> nodes;
    Page() {
        nodes.resize(kPageSize);
        stbrp_init_target(&pack, kPageSize, kPageSize, nodes.data(), static_cast<int>(nodes.size()));
        for (auto& p : texture.pixels32())
            p = {255, 255, 255, 0};
        texture.filter = Texture::Filter::Bilinear;
        texture.SetName("FontAtlas");
        texture.Apply();
    }
};

Font::Font() = default;
Font::~Font() = default;

Font* Font::Default() {
    // Never freed: it outlives every scene and the handle table's users.
    static Font* font = [] {
        auto* f = new Font();
        f->SetName("Default");
        for (const char* face : kDefaultFaces) {
            if (std::filesystem::exists(face)) {
                f->file = face;
                break;
            }
        }
        return f;
    }();
    return font;
}

int Font::BakeSizeFor(float pixelSize) {
    float s = 12.0f;
    while (s < pixelSize && s < kMaxBakeSize)
        s *= 1.125f;
    return std::min(kMaxBakeSize, static_cast<int>(std::ceil(s)));
}

bool Font::EnsureLoaded() {
    if (impl_) return true;
    if (tried_) return false;
    tried_ = true;
    std::vector<std::string> candidates;
    if (!file.empty()) {
        candidates.push_back(file);
        candidates.push_back(std::string(TH_ASSETS_DIR) + "/" + file);
        candidates.push_back("/usr/share/fonts/truetype/" + file);
    }
    for (const auto& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        auto impl = std::make_unique<Impl>();
        impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
            Log::Error(path + ": not a TrueType font");
            return false;
        }
        stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
        impl_ = std::move(impl);
        return true;
    }
    Log::Error("Font " + name() + ": cannot open the font file \"" + file + "\"");
    return false;
}

bool Font::valid() {
    return EnsureLoaded();
}

float Font::Ascent(float size) {
    if (!EnsureLoaded()) return size * 0.8f;
    return impl_->ascent * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Descent(float size) {
    if (!EnsureLoaded()) return -size * 0.2f;
    return impl_->descent * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::LineHeight(float size) {
    if (!EnsureLoaded()) return size * 1.2f;
    return (impl_->ascent - impl_->descent + impl_->lineGap) * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Advance(std::uint32_t cp, float size) {
    if (!EnsureLoaded()) return size * 0.5f;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    return adv * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Kerning(std::uint32_t a, std::uint32_t b, float size) {
    if (!EnsureLoaded() || a == 0) return 0;
    return stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b)) *
           stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

const Texture* Font::page(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return &pages_[static_cast<std::size_t>(index)]->texture;
}

bool Font::Pack(int w, int h, int& page, int& x, int& y) {
    if (w + 1 > kPageSize || h + 1 > kPageSize) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (pages_.empty() || attempt == 1) pages_.push_back(std::make_unique<Page>());
        Page& p = *pages_.back();
        stbrp_rect r{};
        r.w = w + 1;
        r.h = h + 1;
        stbrp_pack_rects(&p.pack, &r, 1);
        if (r.was_packed) {
            page = static_cast<int>(pages_.size()) - 1;
            x = r.x;
            y = r.y;
            return true;
        }
    }
    return false;
}

const Font::Glyph& Font::GetGlyph(std::uint32_t cp, int bakeSize, int outline) {
    static const Glyph kNone{};
    bakeSize = std::clamp(bakeSize, 4, kMaxBakeSize);
    outline = std::clamp(outline, 0, 32);
    const std::uint64_t key = (static_cast<std::uint64_t>(cp) << 24) | (static_cast<std::uint64_t>(bakeSize) << 8) |
                              static_cast<std::uint64_t>(outline);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph& g = glyphs_[key];
    if (!EnsureLoaded()) return kNone;
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(bakeSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return g; // blank
    const int pad = outline + 1;
    const int gw = x1 - x0, gh = y1 - y0;
    const int w = gw + 2 * pad, h = gh + 2 * pad;
    std::vector<unsigned char> cov(static_cast<std::size_t>(w) * h, 0);
    stbtt_MakeCodepointBitmap(&impl_->info, cov.data() + pad * w + pad, gw, gh, w, scale, scale, static_cast<int>(cp));
    if (outline > 0) {
        // Dilate with a soft disk: every pixel takes the strongest coverage
        // within the radius, faded over the last half pixel.
        std::vector<unsigned char> out(cov.size(), 0);
        const float r = static_cast<float>(outline);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float best = 0;
                for (int dy = -outline - 1; dy <= outline + 1; ++dy) {
                    const int sy = y + dy;
                    if (sy < 0 || sy >= h) continue;
                    for (int dx = -outline - 1; dx <= outline + 1; ++dx) {
                        const int sx = x + dx;
                        if (sx < 0 || sx >= w) continue;
                        const unsigned char c = cov[static_cast<std::size_t>(sy) * w + sx];
                        if (c == 0 || c <= best) continue;
                        const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                        const float k = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
                        best = std::max(best, c * k);
                    }
                }
                out[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>(std::lround(best));
            }
        }
        cov.swap(out);
    }
    int page = 0, px = 0, py = 0;
    if (!Pack(w, h, page, px, py)) {
        Log::Warning("Font " + name() + ": glyph too large for the atlas");
        return g;
    }
    Texture& tex = pages_[static_cast<std::size_t>(page)]->texture;
    auto& pixels = tex.pixels32();
    for (int row = 0; row < h; ++row) {
        const int ty = py + (h - 1 - row); // texture rows run bottom-up
        for (int col = 0; col < w; ++col) {
            pixels[static_cast<std::size_t>(ty) * kPageSize + px + col].a =
                cov[static_cast<std::size_t>(row) * w + col];
        }
    }
    tex.Apply();
    g.page = page;
    g.box = {static_cast<float>(x0 - pad), static_cast<float>(-y1 - pad), static_cast<float>(x1 + pad),
             static_cast<float>(-y0 + pad)};
    const float inv = 1.0f / kPageSize;
    g.uv = {px * inv, py * inv, (px + w) * inv, (py + h) * inv};
    return g;
}

void DecodeUtf8(const std::string& text, std::vector<std::uint32_t>& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::uint32_t cp = 0xFFFD;
        int extra = 0;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

} // namespace th
