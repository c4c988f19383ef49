/*
 * Lays out a string inside a rectangle as textured glyph quads and draws them with an optional
 * outline and shadow. Populate compares a key of the layout inputs with the one from the last
 * Rebuild and lays out again only when they differ. Rebuild decodes the text, settles the size,
 * breaks lines and fills fill_ and outline_; Emit then copies those cached quads into the mesh.
 * Colours and the shadow offset are applied while emitting, so changing them costs no new layout.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflect.h"

namespace th {

void Text::Reflect(Fields<Text>& f) {
    f.Enum<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                        {"UpperCenter", TextAnchor::UpperCenter},
                        {"UpperRight", TextAnchor::UpperRight},
                        {"MiddleLeft", TextAnchor::MiddleLeft},
                        {"MiddleCenter", TextAnchor::MiddleCenter},
                        {"MiddleRight", TextAnchor::MiddleRight},
                        {"LowerLeft", TextAnchor::LowerLeft},
                        {"LowerCenter", TextAnchor::LowerCenter},
                        {"LowerRight", TextAnchor::LowerRight}})
        .Field("text", &Text::text_)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bestFit", &Text::bestFit)
        .Field("minSize", &Text::minSize)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineSize", &Text::outlineSize)
        .Field("shadowColor", &Text::shadowColor)
        .Field("shadowOffset", &Text::shadowOffset);
}
TH_REGISTER_TYPE(Text, Graphic)

bool Text::Key::operator==(const Key& o) const {
    // An input that affects the quads has to be both compared here and filled in by LayoutKey, or
    // changing it would leave the old layout on screen.
    return revision == o.revision && font == o.font && fontSize == o.fontSize && minSize == o.minSize &&
           lineSpacing == o.lineSpacing && outlineSize == o.outlineSize && rect.x == o.rect.x && rect.y == o.rect.y &&
           rect.width == o.rect.width && rect.height == o.rect.height && bake == o.bake && alignment == o.alignment &&
           wrap == o.wrap && bestFit == o.bestFit;
}

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    // The counter stands for the text in both the layout key and the decode check, which saves
    // comparing strings on each draw.
    ++revision_;
}

Font& Text::face() const {
    Font* f = font.Get();
    // The fallback is dereferenced unchecked, so a default font has to exist before any text is
    // measured or drawn.
    return f ? *f : *Font::Default();
}

// Measures the string as one line in its own buffer, leaving the cached layout alone. Line breaks
// are not interpreted, and trailing spaces count, unlike in BreakLines.
float Text::MeasureWidth(const std::string& s, float size) {
    std::vector<std::uint32_t> cps;
    DecodeUtf8(s, cps);
    Font& f = face();
    float w = 0;
    std::uint32_t prev = 0;
    for (std::uint32_t cp : cps) {
        w += f.Kerning(prev, cp, size) + f.Advance(cp, size);
        prev = cp;
    }
    return w;
}

// Greedy line breaking over codepoints_, which must already be decoded. Each Line is a half-open
// index range plus its width. The last push is unconditional, so empty text gives one empty line
// and a trailing newline adds another.
void Text::BreakLines(float size, float maxWidth, std::vector<Line>& lines) {
    lines.clear();
    Font& f = face();
    const auto& cps = codepoints_;
    const std::size_t n = cps.size();
    auto width = [&](std::size_t b, std::size_t e) {
        while (e > b && cps[e - 1] == ' ')
            --e; // trailing spaces take no room
        float w = 0;
        std::uint32_t prev = 0;
        for (std::size_t i = b; i < e; ++i) {
            w += f.Kerning(prev, cps[i], size) + f.Advance(cps[i], size);
            prev = cps[i];
        }
        return w;
    };
    std::size_t start = 0;
    std::size_t lastSpace = SIZE_MAX;
    float pen = 0;
    std::uint32_t prev = 0;
    // The small slack keeps rounding from wrapping a line that exactly fills the width.
    const float limit = maxWidth + 0.001f;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t cp = cps[i];
        if (cp == '\n') {
            lines.push_back({start, i, width(start, i)});
            start = i + 1;
            lastSpace = SIZE_MAX;
            pen = 0;
            prev = 0;
            continue;
        }
        const float adv = f.Kerning(prev, cp, size) + f.Advance(cp, size);
        // Requiring i > start leaves at least one character on each line, so a box narrower than a
        // glyph still makes progress. Spaces never cause a wrap.
        if (wrap && cp != ' ' && i > start && pen + adv > limit) {
            // Breaks at the last space and drops it, or in mid-word when the line has none. With
            // glyphs 10 wide and a limit of 40, "ab cd" overflows at d: the line "ab" is stored
            // and the next begins at c.
            if (lastSpace != SIZE_MAX && lastSpace >= start) {
                lines.push_back({start, lastSpace, width(start, lastSpace)});
                start = lastSpace + 1;
            } else {
                lines.push_back({start, i, width(start, i)});
                start = i;
            }
            lastSpace = SIZE_MAX;
            // Characters after the break already belong to the new line, so the pen restarts at
            // their width: 10 for the c above, then 20 with d.
            pen = width(start, i);
            prev = i > start ? cps[i - 1] : 0;
            pen += f.Kerning(prev, cp, size) + f.Advance(cp, size);
            prev = cp;
            continue;
        }
        if (cp == ' ') lastSpace = i;
        pen += adv;
        prev = cp;
    }
    lines.push_back({start, n, width(start, n)});
}

float Text::BlockHeight(float size, std::size_t count) {
    Font& f = face();
    if (count == 0) return 0;
    // The first line takes ascent minus descent, and only further lines add spacing. With ascent
    // 20, descent -5 and a line height of 30 at spacing 1, three lines take 25 + 60 = 85.
    return (f.Ascent(size) - f.Descent(size)) + static_cast<float>(count - 1) * f.LineHeight(size) * lineSpacing;
}

// Also leaves the line breaks for this size in lines, which Rebuild keeps when the full size fits.
bool Text::Fits(float size, const UiRect& rect, std::vector<Line>& lines) {
    BreakLines(size, rect.width, lines);
    float widest = 0;
    for (const Line& l : lines)
        widest = std::max(widest, l.width);
    return widest <= rect.width + 0.01f && BlockHeight(size, lines.size()) <= rect.height + 0.01f;
}

void Text::Rebuild(const UiRect& rect, float pixelScale) {
    Font& f = face();
    if (decodedRevision_ != revision_) {
        DecodeUtf8(text_, codepoints_);
        decodedRevision_ = revision_;
    }
    // Size first: the largest that fits when fitting, else fontSize.
    float size = std::max(1.0f, fontSize);
    if (bestFit) {
        if (!Fits(size, rect, lines_)) {
            // Binary search over whole sizes. With fontSize 40, minSize 10 and room for 26, it
            // tries 24, 32, 28, 26 and 27 and keeps 26. If nothing fits, best stays at the lower
            // bound and the text overflows.
            int lo = static_cast<int>(std::ceil(std::max(1.0f, std::min(minSize, size))));
            int hi = static_cast<int>(std::floor(size)) - 1;
            int best = lo;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                if (Fits(static_cast<float>(mid), rect, scratch_)) {
                    best = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            size = static_cast<float>(best);
            // The probes wrote to scratch_, and the last one may have failed, so the lines are
            // broken again for the chosen size.
            BreakLines(size, rect.width, lines_);
        }
    } else {
        BreakLines(size, rect.width, lines_);
    }
    resolvedSize_ = size;

    const int bake = Font::BakeSizeFor(size * pixelScale);
    const float k = size / static_cast<float>(bake); // bake pixels -> local units
    // The outline is baked in whole pixels: at size 20 baked at 40, k is 0.5 and an outline of 1.5
    // becomes 3 pixels. Any positive outline gets at least one.
    const int outlinePx = outlineSize > 0 ? std::max(1, static_cast<int>(std::lround(outlineSize / k))) : 0;

    const float ascent = f.Ascent(size);
    const float lineHeight = f.LineHeight(size) * lineSpacing;
    const float block = BlockHeight(size, lines_.size());
    const int a = static_cast<int>(alignment);
    // Relies on the anchors being numbered row by row in threes: 5 gives row 1, column 2.
    const int row = a / 3, col = a % 3; // row 0 upper, col 0 left
    float top = rect.y + rect.height;
    // Y grows upward and top is the upper edge of the text block. In a rectangle from 0 to 100, a
    // block of 40 centred vertically has its top at 70.
    if (row == 1)
        top = rect.y + (rect.height + block) * 0.5f;
    else if (row == 2)
        top = rect.y + block;

    fill_.clear();
    outline_.clear();
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (std::size_t li = 0; li < lines_.size(); ++li) {
        const Line& line = lines_[li];
        float x = rect.x;
        if (col == 1)
            x = rect.x + (rect.width - line.width) * 0.5f;
        else if (col == 2)
            x = rect.x + rect.width - line.width;
        const float baseline = top - ascent - static_cast<float>(li) * lineHeight;
        std::uint32_t prev = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const std::uint32_t cp = codepoints_[i];
            x += f.Kerning(prev, cp, size);
            for (int pass = 0; pass < (outlinePx > 0 ? 2 : 1); ++pass) {
                const Font::Glyph& g = f.GetGlyph(cp, bake, pass == 0 ? 0 : outlinePx);
                // A glyph without a page draws nothing, but the pen still advances past it below.
                if (g.page < 0) continue;
                const UiRect r = UiRect::FromMinMax({x + g.box.x * k, baseline + g.box.y * k},
                                                    {x + g.box.z * k, baseline + g.box.w * k});
                (pass == 0 ? fill_ : outline_).push_back({r, g.uv, g.page});
                // Only fill quads count toward the bounds; the outline does not widen them.
                if (pass == 0) {
                    lo = glm::min(lo, r.min());
                    hi = glm::max(hi, r.max());
                }
            }
            x += f.Advance(cp, size);
            prev = cp;
        }
    }
    // With no quads lo and hi still hold their huge starting values, so an empty box at the
    // rectangle's centre is used instead.
    bounds_ = fill_.empty() ? UiRect{rect.center().x, rect.center().y, 0, 0} : UiRect::FromMinMax(lo, hi);

    key_ = LayoutKey(rect, pixelScale);
}

Text::Key Text::LayoutKey(const UiRect& rect, float pixelScale) const {
    Key k;
    k.revision = revision_;
    k.font = &face();
    k.fontSize = fontSize;
    k.minSize = minSize;
    k.lineSpacing = lineSpacing;
    k.outlineSize = outlineSize;
    k.rect = rect;
    // The key holds the bake size, not the raw pixel scale, so scale changes that map to the same
    // bake size reuse the layout.
    k.bake = Font::BakeSizeFor(fontSize * pixelScale);
    k.alignment = alignment;
    k.wrap = wrap;
    k.bestFit = bestFit;
    return k;
}

void Text::Emit(UiMesh& m, const std::vector<Quad>& quads, glm::vec2 offset, Color32 color) {
    Font& f = face();
    for (const Quad& q : quads) {
        m.SetTexture(f.page(q.page), true);
        // The offset goes on a copy, since the same cached quads serve several passes and later
        // draws.
        UiRect r = q.rect;
        r.x += offset.x;
        r.y += offset.y;
        m.Rect(r, q.uv, color);
    }
}

void Text::Populate(UiDrawContext& ctx, const UiRect& rect) {
    if (!(LayoutKey(rect, ctx.pixelScale) == key_)) Rebuild(rect, ctx.pixelScale);
    if (fill_.empty()) return;
    // The shadow is cast from the outline quads when there are any, so it matches the thicker
    // silhouette.
    const std::vector<Quad>& body = outline_.empty() ? fill_ : outline_;
    // Drawn back to front: shadow, outline, fill. Shadow and outline are multiplied by the text's
    // own alpha so they fade along with it.
    if (shadowColor.a > 0) Emit(ctx.mesh, body, shadowOffset, VertexColor(shadowColor, ctx.alpha * color_.a));
    if (!outline_.empty() && outlineColor.a > 0)
        Emit(ctx.mesh, outline_, {0, 0}, VertexColor(outlineColor, ctx.alpha * color_.a));
    Emit(ctx.mesh, fill_, {0, 0}, VertexColor(ctx.alpha));
}

} // namespace th
