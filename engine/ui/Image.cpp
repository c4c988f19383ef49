/*
 * Turns a sprite and a rectangle into textured quads or triangles in the canvas mesh. Populate
 * picks the texture, colour and uv range, fits the rectangle to the sprite's aspect if asked, then
 * hands over to one of three emitters: a single quad, a nine-slice grid, or a partial fill. Linear
 * fills of bordered sprites go through the nine-slice path with a clipping rectangle, while other
 * fills cut the plain stretched sprite. The emitters share the convention that uv runs linearly
 * across the full rectangle or slice, so cutting a shape uncovers the picture instead of squeezing
 * it.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/data/Reflect.h"

namespace th {

void Image::Reflect(Fields<Image>& f) {
    f.Enum<Type>({{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Filled", Type::Filled}})
        .Enum<FillMethod>({{"Horizontal", FillMethod::Horizontal},
                           {"Vertical", FillMethod::Vertical},
                           {"Radial360", FillMethod::Radial360}})
        .Field("sprite", &Image::sprite_)
        .Field("imageType", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillAmount", &Image::fillAmount_)
        .Field("fillCenter", &Image::fillCenter)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("borderScale", &Image::borderScale);
}
TH_REGISTER_TYPE(Image, Graphic)

void Image::SetFillAmount(float v) {
    fillAmount_ = Math::Clamp01(v);
}

namespace {
// The sprite's rectangle as uv (u0, v0, u1, v1).
glm::vec4 SpriteUv(const Sprite* s) {
    // Without a usable texture the full 0..1 range is returned, which also keeps the divisions
    // below away from a zero size.
    if (!s || !s->texture || s->texture->width() <= 0 || s->texture->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(s->texture->width()), h = static_cast<float>(s->texture->height());
    glm::vec4 r = s->rect;
    // An empty sprite rectangle stands for the whole texture. Otherwise, a rectangle at (64, 32)
    // sized 64 x 64 in a 256 x 128 texture gives uv (0.25, 0.25, 0.5, 0.75).
    if (r.z <= 0 || r.w <= 0) r = {0, 0, w, h};
    return {r.x / w, r.y / h, (r.x + r.z) / w, (r.y + r.w) / h};
}

// Whether the sprite has nine-slice borders to keep.
bool HasBorder(const Sprite* s) {
    // The texture test matters to callers: Sliced reads the texture's size without checking it
    // again.
    return s && s->texture && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0);
}

// The part of `r` a linear fill of `amount` covers, grown from `origin`.
UiRect LinearFillPart(const UiRect& r, Image::FillMethod method, int origin, float amount) {
    UiRect part = r;
    if (method == Image::FillMethod::Horizontal) {
        part.width = r.width * amount;
        // Origin 1 keeps the far edge fixed. For x = -100, width 200 and amount 0.25, the part is
        // 50 wide and starts at x = 50.
        if (origin == 1) part.x = r.x + r.width - part.width;
    } else {
        part.height = r.height * amount;
        if (origin == 1) part.y = r.y + r.height - part.height;
    }
    return part;
}
} // namespace

void Image::Populate(UiDrawContext& ctx, const UiRect& rect) {
    const Sprite* s = sprite_.Get();
    ctx.mesh.SetTexture(s && s->texture ? s->texture.Get() : nullptr);
    const Color32 c = VertexColor(ctx.alpha);
    // A fully transparent image adds no geometry, though its texture has already been set on the
    // mesh.
    if (c.a == 0) return;
    const glm::vec4 uv = SpriteUv(s);
    UiRect r = rect;
    // The rectangle is shrunk on one axis and centred: a 200 x 100 sprite in a 300 x 100 rectangle
    // becomes 200 wide and moves right by 50. Sliced images skip this because they are meant to
    // stretch between their borders.
    if (preserveAspect && s && s->rect.z > 0 && s->rect.w > 0 && type != Type::Sliced) {
        const float aspect = s->rect.z / s->rect.w;
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    switch (type) {
    case Type::Simple:
        Simple(ctx.mesh, r, c, uv);
        break;
    case Type::Sliced:
        if (HasBorder(s)) {
            Sliced(ctx.mesh, r, c, *s);
        } else {
            Simple(ctx.mesh, r, c, uv);
        }
        break;
    case Type::Filled: {
        // A radial fill can't be expressed as a clipping rectangle, so a bordered sprite filled
        // that way is drawn stretched, without its nine-slice shape.
        if (HasBorder(s) && fillMethod != FillMethod::Radial360) {
            if (fillAmount_ <= 0) break;
            const UiRect keep = LinearFillPart(r, fillMethod, fillOrigin, fillAmount_);
            Sliced(ctx.mesh, r, c, *s, &keep);
        } else {
            Filled(ctx.mesh, r, c, uv);
        }
        break;
    }
    }
}

void Image::Simple(UiMesh& m, UiRect r, Color32 c, glm::vec4 uv) {
    m.Rect(r, uv, c);
}

void Image::Sliced(UiMesh& m, const UiRect& r, Color32 c, const Sprite& s, const UiRect* keep) {
    const glm::vec4 uv = SpriteUv(&s);
    const float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
    // Borders in local units; shrunk together when the rectangle is smaller.
    float l = s.border.x * borderScale, b = s.border.y * borderScale;
    float rr = s.border.z * borderScale, t = s.border.w * borderScale;
    // Opposite borders shrink by one factor so they meet without crossing: 30 + 30 in a width of
    // 40 become 20 + 20, leaving an empty middle column. The test for a positive sum avoids
    // dividing by zero.
    if (l + rr > r.width && l + rr > 0) {
        const float k = r.width / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + t > r.height && b + t > 0) {
        const float k = r.height / (b + t);
        b *= k;
        t *= k;
    }
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    // Texture cuts use the sprite's own border in texels, not the scaled or shrunk one, so
    // borderScale changes how large a corner is drawn and not which texels it shows.
    const float us[4] = {uv.x, uv.x + s.border.x / tw, uv.z - s.border.z / tw, uv.z};
    const float vs[4] = {uv.y, uv.y + s.border.y / th, uv.w - s.border.w / th, uv.w};
    for (int yi = 0; yi < 3; ++yi) {
        for (int xi = 0; xi < 3; ++xi) {
            if (xi == 1 && yi == 1 && !fillCenter) continue;
            UiRect q = UiRect::FromMinMax({xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]});
            glm::vec4 quv{us[xi], vs[yi], us[xi + 1], vs[yi + 1]};
            if (keep) {
                const UiRect k = q.Intersect(*keep);
                // Empty slices must be dropped before the next line, which divides by the slice's
                // size.
                if (k.width <= 0 || k.height <= 0 || q.width <= 0 || q.height <= 0) continue;
                // du and dv are uv per local unit. A slice 100 wide with u from 0.2 to 0.8, kept
                // up to 25, has du = 0.006 and ends at u = 0.35.
                const float du = (quv.z - quv.x) / q.width, dv = (quv.w - quv.y) / q.height;
                quv = {quv.x + (k.x - q.x) * du, quv.y + (k.y - q.y) * dv, quv.x + (k.x + k.width - q.x) * du,
                       quv.y + (k.y + k.height - q.y) * dv};
                q = k;
            }
            m.Rect(q, quv, c);
        }
    }
}

void Image::Filled(UiMesh& m, const UiRect& r, Color32 c, glm::vec4 uv) {
    const float f = fillAmount_;
    // Returning on an empty rectangle also protects uvAt, which divides by its width and height.
    if (f <= 0 || r.width <= 0 || r.height <= 0) return;
    auto uvAt = [&](glm::vec2 p) {
        const float tx = (p.x - r.x) / r.width, ty = (p.y - r.y) / r.height;
        return glm::vec2(uv.x + (uv.z - uv.x) * tx, uv.y + (uv.w - uv.y) * ty);
    };
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        const UiRect part = LinearFillPart(r, fillMethod, fillOrigin, f);
        const glm::vec2 lo = uvAt(part.min()), hi = uvAt(part.max());
        m.Rect(part, {lo.x, lo.y, hi.x, hi.y}, c);
        return;
    }
    // Radial: triangles from the centre to the rectangle's edge; the sweep is
    // split at the corners so each triangle's outer edge lies on one side.
    constexpr float kTwoPi = 2.0f * Math::kPi;
    const glm::vec2 center = r.center();
    const glm::vec2 half = r.size() * 0.5f;
    const float originAngles[4] = {-0.5f * Math::kPi, 0.0f, 0.5f * Math::kPi, Math::kPi};
    // The clamp keeps the table index valid, so an origin below 0 acts as 0 and one above 3 acts
    // as 3.
    const float a0 = originAngles[std::clamp(fillOrigin, 0, 3)];
    const float dir = fillClockwise ? -1.0f : 1.0f;
    const float sweep = std::min(f, 1.0f) * kTwoPi;
    // Six entries suffice: the start, up to four corners and the end.
    float cuts[6];
    int n = 0;
    cuts[n++] = 0;
    const glm::vec2 corners[4] = {{half.x, half.y}, {-half.x, half.y}, {-half.x, -half.y}, {half.x, -half.y}};
    for (const glm::vec2& k : corners) {
        // The corner's angle is measured from the origin in the direction of the sweep, then
        // wrapped to 0..2 pi. On a square, clockwise from the bottom, the lower-left corner lies
        // at pi/4; a fill of 0.25 sweeps to pi/2, so the cuts are 0, pi/4, pi/2 and two triangles
        // are drawn.
        float d = dir * (std::atan2(k.y, k.x) - a0);
        d = std::fmod(d, kTwoPi);
        if (d < 0) d += kTwoPi;
        // Corners that practically coincide with either end are left out, as they would only add
        // sliver triangles.
        if (d > 1e-5f && d < sweep - 1e-5f) cuts[n++] = d;
    }
    for (int i = 2; i < n; ++i) { // at most four corners: insertion sort
        for (int j = i; j > 1 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    }
    // The end goes in after the sort, since accepted corners all lie before it.
    cuts[n++] = sweep;
    auto edge = [&](float d) {
        const float a = a0 + dir * d;
        const glm::vec2 v(std::cos(a), std::sin(a));
        // The ray leaves the rectangle through whichever side it meets first, hence the smaller
        // distance. A ray almost parallel to a pair of sides gets a huge distance to them instead
        // of a division by zero.
        const float tx = std::abs(v.x) > 1e-6f ? half.x / std::abs(v.x) : 1e30f;
        const float ty = std::abs(v.y) > 1e-6f ? half.y / std::abs(v.y) : 1e30f;
        return center + v * std::min(tx, ty);
    };
    const glm::vec2 cuv = uvAt(center);
    for (int i = 0; i + 1 < n; ++i) {
        const glm::vec2 p = edge(cuts[i]), q = edge(cuts[i + 1]);
        // Keep the winding counter-clockwise whichever way the hand turns.
        if (fillClockwise)
            m.Triangle(center, q, p, cuv, uvAt(q), uvAt(p), c);
        else
            m.Triangle(center, p, q, cuv, uvAt(p), uvAt(q), c);
    }
}

} // namespace th
