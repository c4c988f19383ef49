/*
 * Builds and edits triangle meshes on the CPU. Apply is the step that makes a mesh consistent: it
 * repairs or empties bad index data, fits the submesh ranges, fills missing vertex arrays,
 * recomputes the bounds and moves the revision. The editing methods and the shape builders end in
 * it, directly or through MakeFlatShaded, while code that writes the public arrays itself has to
 * call it afterwards. The builders leave colours to Apply; the two spheres fix their winding with
 * OrientOutward, the other shapes by the order in which they write corners.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace th {

void Mesh::Clear() {
    positions.clear();
    normals.clear();
    colors.clear();
    uvs.clear();
    indices.clear();
    submeshes.clear();
    // Emptying the arrays is not enough: Apply resets the bounds and moves the revision, which is
    // how a change becomes visible to whoever compares revisions.
    Apply();
}

void Mesh::Apply() {
    const std::size_t n = positions.size();
    if (indices.size() % 3 != 0) {
        Log::Error("Mesh " + name() + ": " + std::to_string(indices.size()) +
                   " indices is not a whole number of triangles; the rest is dropped");
        // With 7 indices, 7 % 3 is 1, so 6 stay and the two whole triangles are kept.
        indices.resize(indices.size() - indices.size() % 3);
    }
    // This test has to come before the normals pass below, which looks up positions by index
    // without checking. One bad index empties the whole index list, but the vertices stay, so the
    // bounds still cover them.
    for (std::uint32_t i : indices) {
        if (i >= n) {
            Log::Error("Mesh " + name() + ": index " + std::to_string(i) + " is past its " + std::to_string(n) +
                       " vertices; the mesh is drawn empty");
            indices.clear();
            submeshes.clear();
            break;
        }
    }
    for (Submesh& s : submeshes) {
        // Runs after the index list has its final length. The sum is taken in size_t so that two
        // large 32-bit values cannot wrap. With 12 indices, a range starting at 9 with count 6
        // ends at min(15, 12) = 12 and shrinks to count 3; one starting at 20 becomes start 12,
        // count 0.
        const std::size_t end =
            std::min<std::size_t>(static_cast<std::size_t>(s.firstIndex) + s.indexCount, indices.size());
        s.firstIndex = static_cast<std::uint32_t>(std::min<std::size_t>(s.firstIndex, indices.size()));
        s.indexCount = static_cast<std::uint32_t>(end - s.firstIndex);
    }
    // Only a wrong count triggers the computation. After moving vertices in place, clear the
    // normals first, or the old ones are kept.
    if (normals.size() != n) {
        normals.assign(n, glm::vec3(0));
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const glm::vec3& a = positions[indices[t]];
            const glm::vec3& b = positions[indices[t + 1]];
            const glm::vec3& c = positions[indices[t + 2]];
            const glm::vec3 fn = glm::cross(b - a, c - a); // area weighted
            for (int k = 0; k < 3; ++k)
                normals[indices[t + k]] += fn;
        }
        for (auto& v : normals) {
            v = Math::Normalize(v);
            // A vertex used by no triangle, or whose face normals cancel out, has no direction of
            // its own and gets straight up instead of a zero normal.
            if (v == glm::vec3(0)) v = {0, 1, 0};
        }
    }
    if (colors.size() != n) colors.resize(n, Color32{});
    if (uvs.size() != n) uvs.resize(n, glm::vec2(0));
    if (n > 0) {
        // Starting from the first vertex rather than from zero keeps the origin out of the box
        // when the mesh lies away from it.
        bounds_.min = bounds_.max = positions[0];
        for (const auto& p : positions) {
            bounds_.min = glm::min(bounds_.min, p);
            bounds_.max = glm::max(bounds_.max, p);
        }
    } else {
        bounds_ = Bounds{};
    }
    ++revision_;
}

Mesh::Submesh Mesh::GetSubmesh(int i) const {
    // Without a submesh list the whole index list counts as one submesh, whatever i is. With a
    // list, i is clamped: a negative value gives the first range, one past the end gives the last.
    if (submeshes.empty()) return {0, static_cast<std::uint32_t>(indices.size())};
    return submeshes[std::clamp(i, 0, static_cast<int>(submeshes.size()) - 1)];
}

// Rebuilds the vertex arrays with one vertex per index, in index order, since a vertex shared by
// two faces could not hold both normals. A cube of 8 shared vertices and 36 indices ends up with
// 36 vertices. Vertices that no triangle uses disappear. The indices must already be in range, as
// positions are read through them before Apply runs.
void Mesh::MakeFlatShaded() {
    std::vector<glm::vec3> p, nrm;
    std::vector<Color32> col;
    std::vector<glm::vec2> uv;
    p.reserve(indices.size());
    nrm.reserve(indices.size());
    col.reserve(indices.size());
    uv.reserve(indices.size());
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::vec3 a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
        glm::vec3 fn = Math::Normalize(glm::cross(b - a, c - a));
        if (fn == glm::vec3(0)) fn = {0, 1, 0};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t i = indices[t + k];
            p.push_back(positions[i]);
            nrm.push_back(fn);
            col.push_back(i < colors.size() ? colors[i] : Color32{});
            uv.push_back(i < uvs.size() ? uvs[i] : glm::vec2(0));
        }
    }
    positions = std::move(p);
    normals = std::move(nrm);
    colors = std::move(col);
    uvs = std::move(uv);
    // Indices beyond the last whole triangle got no vertex above. With 7 indices there are 6
    // vertices and a stray index 6, which Apply trims before it tests the range.
    for (std::uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = i; // same order: submesh ranges hold
    Apply();
}

void Mesh::Append(const Mesh& other, const glm::mat4& transform, bool newSubmesh) {
    // Both sizes are taken before anything is added: base shifts the other mesh's indices onto its
    // copied vertices, and firstIndex marks where the new range starts.
    const auto base = static_cast<std::uint32_t>(positions.size());
    const auto firstIndex = static_cast<std::uint32_t>(indices.size());
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. Stretching x
    // by 2 turns the surface direction (1, -1, 0) into (2, -1, 0), and the normal (1, 1, 0) into
    // (0.5, 1, 0); their dot product is still 0.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // Keep the arrays parallel before appending.
    normals.resize(base, glm::vec3(0, 1, 0));
    colors.resize(base, Color32{});
    uvs.resize(base, glm::vec2(0));
    for (std::size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(glm::vec3(transform * glm::vec4(other.positions[i], 1.0f)));
        normals.push_back(i < other.normals.size() ? Math::Normalize(normalMatrix * other.normals[i])
                                                   : glm::vec3(0, 1, 0));
        colors.push_back(i < other.colors.size() ? other.colors[i] : Color32{});
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : glm::vec2(0));
    }
    // A mirroring transform turns the triangles inside out: flip their order back.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
    for (std::size_t t = 0; t + 2 < other.indices.size(); t += 3) {
        // With base 8, the source triangle (0, 1, 2) is stored as (8, 9, 10), or as (8, 10, 9)
        // when mirrored.
        indices.push_back(base + other.indices[t]);
        indices.push_back(base + other.indices[t + (mirrored ? 2 : 1)]);
        indices.push_back(base + other.indices[t + (mirrored ? 1 : 2)]);
    }
    const auto added = static_cast<std::uint32_t>(indices.size()) - firstIndex;
    if (newSubmesh) {
        // Indices already present were covered by the implicit single submesh, which ends once the
        // list has an entry, so they get an explicit range first. Appending 6 indices to a plain
        // mesh of 36 gives the ranges {0, 36} and {36, 6}.
        if (submeshes.empty() && firstIndex > 0) submeshes.push_back({0, firstIndex});
        submeshes.push_back({firstIndex, added});
    } else if (!submeshes.empty()) {
        // The new indices sit at the end of the list, so growing the last range takes them in,
        // provided that range reached the end before. With no list there is nothing to grow.
        submeshes.back().indexCount += added;
    }
    Apply();
}

void Mesh::SetColor(const Color& c) {
    // Replaces the colours of all vertices, including any that differed from each other before.
    colors.assign(positions.size(), Color32::From(c));
    Apply();
}

// ------------------------------------------------------------------ shapes
// Every triangle (a, b, c) has cross(b - a, c - a) pointing out of the shape,
// which is clockwise seen from outside in our left-handed frame.

namespace {

// Here u and v are half edges, so the quad measures 2u by 2v. The first triangle's cross product
// is 4 * cross(u, v), so cross(u, v) has to point along n, or the face winds against its own
// normal.
void AddQuad(Mesh& m, glm::vec3 center, glm::vec3 u, glm::vec3 v, glm::vec3 n) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    const glm::vec3 corners[4] = {center - u - v, center + u - v, center + u + v, center - u + v};
    const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        m.positions.push_back(corners[i]);
        m.normals.push_back(n);
        m.uvs.push_back(uv[i]);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.indices.push_back(base + i);
}

void OrientOutward(Mesh& m) {
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                        c = m.positions[m.indices[t + 2]];
        // The sum a + b + c is three times the triangle's centre, which points outward only for a
        // shape wrapped around the origin, such as a sphere. A negative dot product means the face
        // looks inward, and swapping two indices turns it round.
        if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

} // namespace

std::unique_ptr<Mesh> Mesh::Box(glm::vec3 size) {
    auto m = std::make_unique<Mesh>();
    m->SetName("Box");
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    // (normal, u, v) with cross(u, v) = normal.
    const std::array<std::array<glm::vec3, 3>, 6> faces = {{
        {X, Y, Z},
        {-X, Z, Y},
        {Y, Z, X},
        {-Y, X, Z},
        {Z, X, Y},
        {-Z, Y, X},
    }};
    for (const auto& f : faces)
        AddQuad(*m, f[0] * h, f[1] * h, f[2] * h, f[0]);
    m->Apply();
    return m;
}

std::unique_ptr<Mesh> Mesh::Plane(glm::vec2 size, int segmentsX, int segmentsZ, float holeRadius) {
    auto m = std::make_unique<Mesh>();
    m->SetName("Plane");
    // At least one cell per axis, which also keeps the divisions by sx and sz away from zero.
    const int sx = std::max(1, segmentsX), sz = std::max(1, segmentsZ);
    for (int j = 0; j <= sz; ++j) {
        for (int i = 0; i <= sx; ++i) {
            const float u = static_cast<float>(i) / sx, v = static_cast<float>(j) / sz;
            m->positions.push_back({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    }
    const auto row = static_cast<std::uint32_t>(sx + 1);
    for (int j = 0; j < sz; ++j) {
        for (int i = 0; i < sx; ++i) {
            // Each row holds sx + 1 vertices. With sx = 2, the cell j = 1, i = 0 has p0 = 3, p1 =
            // 6, p2 = 7, p3 = 4. Stepping along +Z first and then +X makes the faces point to +Y.
            const std::uint32_t p0 = j * row + i, p1 = (j + 1) * row + i, p2 = (j + 1) * row + i + 1,
                                p3 = j * row + i + 1;
            const auto inHole = [&](std::uint32_t k) {
                const glm::vec3& p = m->positions[k];
                return p.x * p.x + p.z * p.z <= holeRadius * holeRadius;
            };
            // A cell is left out only when all four corners lie within the radius, so cells
            // crossing the circle stay and the hole has a stepped edge. The vertices inside it
            // remain, unused.
            if (holeRadius > 0 && inHole(p0) && inHole(p1) && inHole(p2) && inHole(p3)) continue;
            for (std::uint32_t k : {p0, p1, p2, p0, p2, p3})
                m->indices.push_back(k);
        }
    }
    m->Apply();
    return m;
}

std::unique_ptr<Mesh> Mesh::Quad(glm::vec2 size) {
    auto m = std::make_unique<Mesh>();
    m->SetName("Quad");
    const glm::vec2 h = size * 0.5f;
    // The corners go up first and then right, which makes the cross product point to -Z, in
    // agreement with the normals.
    m->positions = {{-h.x, -h.y, 0}, {-h.x, h.y, 0}, {h.x, h.y, 0}, {h.x, -h.y, 0}};
    m->normals.assign(4, glm::vec3(0, 0, -1));
    m->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m->indices = {0, 1, 2, 0, 2, 3};
    m->Apply();
    return m;
}

namespace {
// A cylinder, or a cone when topRadius is 0.
std::unique_ptr<Mesh> Tube(float bottomRadius, float topRadius, float height, int sides, bool flat, const char* name) {
    auto m = std::make_unique<Mesh>();
    m->SetName(name);
    // Fewer than three sides would enclose no volume.
    const int n = std::max(3, sides);
    const float y0 = -height * 0.5f, y1 = height * 0.5f;
    // Radius lost per unit of height, used as the upward tilt of the side normals. A cone of
    // radius 0.5 and height 1 has slope 0.5: its normal (1, 0.5) is perpendicular to its side
    // (-0.5, 1). The lower limit avoids dividing by a zero height.
    const float slope = (bottomRadius - topRadius) / std::max(height, 1e-6f);
    for (int i = 0; i < n; ++i) {
        const float t0 = 2 * Math::kPi * i / n, t1 = 2 * Math::kPi * (i + 1) / n;
        const glm::vec3 d0{std::cos(t0), 0, std::sin(t0)}, d1{std::cos(t1), 0, std::sin(t1)};
        const auto base = static_cast<std::uint32_t>(m->positions.size());
        // Neighbouring sides repeat the vertices of their common edge. The normals there depend
        // only on the angle, so smooth shading shows no seam, and u can end at 1 on the last side
        // while starting at 0 on the first.
        m->positions.push_back(d0 * bottomRadius + glm::vec3(0, y0, 0));
        m->positions.push_back(d0 * topRadius + glm::vec3(0, y1, 0));
        m->positions.push_back(d1 * topRadius + glm::vec3(0, y1, 0));
        m->positions.push_back(d1 * bottomRadius + glm::vec3(0, y0, 0));
        const glm::vec3 n0 = glm::normalize(d0 + glm::vec3(0, slope, 0)),
                        n1 = glm::normalize(d1 + glm::vec3(0, slope, 0));
        for (const auto& nn : {n0, n0, n1, n1})
            m->normals.push_back(nn);
        const float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
        for (const auto& uv : {glm::vec2(u0, 0), glm::vec2(u0, 1), glm::vec2(u1, 1), glm::vec2(u1, 0)})
            m->uvs.push_back(uv);
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        // Caps.
        const auto cb = static_cast<std::uint32_t>(m->positions.size());
        // The caps need vertices of their own because their normals point along Y. The bottom
        // lists d0 before d1 to face down; the top lists d1 before d0 to face up.
        m->positions.push_back({0, y0, 0});
        m->positions.push_back(d0 * bottomRadius + glm::vec3(0, y0, 0));
        m->positions.push_back(d1 * bottomRadius + glm::vec3(0, y0, 0));
        for (int k = 0; k < 3; ++k) {
            m->normals.push_back({0, -1, 0});
            m->uvs.push_back({0.5f, 0.5f});
        }
        m->indices.insert(m->indices.end(), {cb, cb + 1, cb + 2});
        if (topRadius > 0) {
            const auto ct = static_cast<std::uint32_t>(m->positions.size());
            m->positions.push_back({0, y1, 0});
            m->positions.push_back(d1 * topRadius + glm::vec3(0, y1, 0));
            m->positions.push_back(d0 * topRadius + glm::vec3(0, y1, 0));
            for (int k = 0; k < 3; ++k) {
                m->normals.push_back({0, 1, 0});
                m->uvs.push_back({0.5f, 0.5f});
            }
            m->indices.insert(m->indices.end(), {ct, ct + 1, ct + 2});
        }
    }
    // A cone's side quads collapse: drop the degenerate triangles.
    if (topRadius <= 0) {
        // On a cone both top corners of a side meet at the tip, so the first triangle of each side
        // quad has no area and goes, while the second stays. Twelve sides leave 12 side and 12
        // base triangles.
        std::vector<std::uint32_t> kept;
        kept.reserve(m->indices.size());
        for (std::size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            const glm::vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]],
                            c = m->positions[m->indices[t + 2]];
            if (glm::length(glm::cross(b - a, c - a)) < 1e-9f) continue;
            kept.insert(kept.end(), {m->indices[t], m->indices[t + 1], m->indices[t + 2]});
        }
        m->indices = std::move(kept);
    }
    if (flat)
        m->MakeFlatShaded();
    else
        m->Apply();
    return m;
}
} // namespace

std::unique_ptr<Mesh> Mesh::Cylinder(float radius, float height, int sides, bool flat) {
    return Tube(radius, radius, height, sides, flat, "Cylinder");
}

std::unique_ptr<Mesh> Mesh::Cone(float radius, float height, int sides, bool flat) {
    return Tube(radius, 0.0f, height, sides, flat, "Cone");
}

std::unique_ptr<Mesh> Mesh::Icosphere(float radius, int subdivisions, bool flat) {
    auto m = std::make_unique<Mesh>();
    m->SetName("Icosphere");
    // The golden ratio: the points (±1, ±t, 0) and their cyclic shifts are the 12 corners of a
    // regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<glm::vec3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (auto& p : v)
        p = glm::normalize(p);
    std::vector<std::uint32_t> f = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                    4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                    6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    // Each pass makes four triangles out of one, so the limit of 5 caps the sphere at 20 * 4^5 =
    // 20480 triangles.
    for (int s = 0; s < std::clamp(subdivisions, 0, 5); ++s) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> mid;
        auto middle = [&](std::uint32_t a, std::uint32_t b) {
            // The sorted pair makes edge (3, 7) and edge (7, 3) the same key, so the two triangles
            // on an edge share one midpoint instead of adding it twice.
            const auto key = std::minmax(a, b);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            // Normalising pushes the midpoint out onto the unit sphere; left on the flat edge, it
            // would add triangles without making the shape rounder.
            v.push_back(glm::normalize(v[a] + v[b]));
            const auto i = static_cast<std::uint32_t>(v.size() - 1);
            mid.emplace(key, i);
            return i;
        };
        std::vector<std::uint32_t> nf;
        nf.reserve(f.size() * 4);
        for (std::size_t i = 0; i < f.size(); i += 3) {
            const std::uint32_t a = f[i], b = f[i + 1], c = f[i + 2];
            const std::uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the middle one, all wound like their parent.
            nf.insert(nf.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        f = std::move(nf);
    }
    for (const auto& p : v) {
        m->positions.push_back(p * radius);
        m->normals.push_back(p);
        // The clamp guards asin against a y that rounding has pushed slightly past 1, which would
        // give NaN. The point (1, 0, 0) maps to (0.5, 0.5).
        m->uvs.push_back({0.5f + std::atan2(p.z, p.x) / (2 * Math::kPi),
                          0.5f + std::asin(std::clamp(p.y, -1.0f, 1.0f)) / Math::kPi});
    }
    m->indices = std::move(f);
    // Has to come before flat shading, which derives the face normals from the winding.
    OrientOutward(*m);
    if (flat)
        m->MakeFlatShaded();
    else
        m->Apply();
    return m;
}

std::unique_ptr<Mesh> Mesh::UvSphere(float radius, int segments, int rings) {
    auto m = std::make_unique<Mesh>();
    m->SetName("Sphere");
    const int sg = std::max(3, segments), rg = std::max(2, rings);
    for (int r = 0; r <= rg; ++r) {
        const float phi = Math::kPi * r / rg;
        // Runs to sg inclusive: the last column repeats the first one's positions, but with u = 1
        // instead of 0, so a texture closes around the sphere without running backwards in the
        // last segment.
        for (int s = 0; s <= sg; ++s) {
            const float theta = 2 * Math::kPi * s / sg;
            const glm::vec3 n{std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta)};
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({static_cast<float>(s) / sg, static_cast<float>(r) / rg});
        }
    }
    const auto row = static_cast<std::uint32_t>(sg + 1);
    for (int r = 0; r < rg; ++r) {
        for (int s = 0; s < sg; ++s) {
            const std::uint32_t a = r * row + s, b = (r + 1) * row + s, c = (r + 1) * row + s + 1, d = r * row + s + 1;
            // In the bottom ring a and d both lie on the pole, and in the top ring b and c do, so
            // the triangle that would collapse is skipped. With 16 segments and 10 rings that
            // leaves 16 * 2 * 9 = 288 triangles.
            if (r != 0) m->indices.insert(m->indices.end(), {a, b, d});
            if (r != rg - 1) m->indices.insert(m->indices.end(), {b, c, d});
        }
    }
    OrientOutward(*m);
    m->Apply();
    return m;
}

} // namespace th
