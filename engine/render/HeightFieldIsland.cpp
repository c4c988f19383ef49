/*
 * Turns the island's settings into a flat-shaded mesh and answers height and region queries about
 * the same shape. Rebuild draws the coast's harmonics from the seed, samples heights on a jittered
 * grid, then colours two triangles per cell and hands the mesh to the MeshRenderer. The signed
 * distance to the coast drives both heights and colours, so the two agree on where beach and sea
 * begin. Queries combine the current settings with the harmonics of the last Rebuild, so after a
 * change of seed or shape, Rebuild must run before mesh and queries match again.
 */
#include "engine/render/HeightFieldIsland.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"

namespace th {
namespace {

// Depends only on its arguments, so the same seed gives the same island. The arithmetic is
// unsigned, where overflow wraps by definition, and negative coordinates are converted first.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h =
        seed * 0x9E3779B1u ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u ^ static_cast<std::uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Hash01(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // Keeps 24 bits because a float holds such integers exactly. Both ends can occur: 0xFFFFFF
    // gives exactly 1.
    return (Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF);
}

// Smooth value noise in 0..1.
float ValueNoise(glm::vec2 p, std::uint32_t seed) {
    // floor rather than truncation, so negative coordinates work: -0.3 lies in cell -1 at fraction
    // 0.7.
    const glm::vec2 i = glm::floor(p);
    const glm::vec2 f = p - i;
    // This weight has zero slope at 0 and 1, so neighbouring cells join without a crease. A
    // fraction of 0.25 becomes 0.0625 * 2.5 = 0.156.
    const glm::vec2 u = f * f * (3.0f - 2.0f * f);
    const auto x = static_cast<std::int32_t>(i.x), y = static_cast<std::int32_t>(i.y);
    const float a = Hash01(x, y, seed), b = Hash01(x + 1, y, seed), c = Hash01(x, y + 1, seed),
                d = Hash01(x + 1, y + 1, seed);
    return Math::LerpUnclamped(Math::LerpUnclamped(a, b, u.x), Math::LerpUnclamped(c, d, u.x), u.y);
}

float Fbm(glm::vec2 p, std::uint32_t seed) {
    // The weights add up to 1, which keeps the sum in 0..1. Each octave has its own seed so that
    // their patterns do not line up.
    return 0.6f * ValueNoise(p, seed) + 0.3f * ValueNoise(p * 2.1f, seed + 1) + 0.1f * ValueNoise(p * 4.3f, seed + 2);
}

} // namespace

TH_REGISTER_TYPE(HeightFieldIsland, void)

void IslandPath::Reflect(Fields<IslandPath>& f) {
    f.Field("points", &IslandPath::points).Field("width", &IslandPath::width);
}

void HeightFieldIsland::Reflect(Fields<HeightFieldIsland>& f) {
    f.Field("size", &HeightFieldIsland::size)
        .Field("resolution", &HeightFieldIsland::resolution)
        .Field("radius", &HeightFieldIsland::radius)
        .Field("coastNoise", &HeightFieldIsland::coastNoise)
        .Field("landHeight", &HeightFieldIsland::landHeight)
        .Field("waterLevel", &HeightFieldIsland::waterLevel)
        .Field("beachWidth", &HeightFieldIsland::beachWidth)
        .Field("bankHeight", &HeightFieldIsland::bankHeight)
        .Field("seabedDepth", &HeightFieldIsland::seabedDepth)
        .Field("seabedSlope", &HeightFieldIsland::seabedSlope)
        .Field("jitter", &HeightFieldIsland::jitter)
        .Field("patchScale", &HeightFieldIsland::patchScale)
        .Field("facetShade", &HeightFieldIsland::facetShade)
        .Field("seed", &HeightFieldIsland::seed)
        .Field("grassColor", &HeightFieldIsland::grassColor)
        .Field("grassColor2", &HeightFieldIsland::grassColor2)
        .Field("sandColor", &HeightFieldIsland::sandColor)
        .Field("wetSandColor", &HeightFieldIsland::wetSandColor)
        .Field("seabedColor", &HeightFieldIsland::seabedColor)
        .Field("pathColor", &HeightFieldIsland::pathColor)
        .Field("paths", &HeightFieldIsland::paths)
        .Operation("Rebuild", &HeightFieldIsland::Rebuild);
}

void HeightFieldIsland::Awake() {
    Rebuild();
}

Mesh* HeightFieldIsland::mesh() const {
    return renderer_ ? renderer_->mesh.Get() : nullptr;
}

float HeightFieldIsland::CoastRadius(float angle) const {
    float r = 0;
    // Whole-number frequencies, 2 to 7, make the outline close on itself after a full turn, so the
    // jump of atan2 from pi to -pi leaves no seam.
    for (int k = 0; k < 6; ++k)
        r += harmonics_[k][0] * std::sin((k + 2) * angle + harmonics_[k][1]);
    return radius * (1.0f + coastNoise * r);
}

float HeightFieldIsland::SignedCoastDistance(glm::vec2 p) const {
    // Measured along the ray from the centre, not to the nearest point of the coast.
    const float d = glm::length(p);
    return CoastRadius(std::atan2(p.y, p.x)) - d;
}

// Distance to the edge of the nearest strip, negative inside it. Without any path points it
// returns 1e30, which no border test takes for a path.
float HeightFieldIsland::PathDistance(glm::vec2 p, float& halfWidth) const {
    float best = 1e30f;
    halfWidth = 0;
    for (const IslandPath& path : paths) {
        for (std::size_t i = 0; i + 1 < path.points.size(); ++i) {
            const glm::vec2 a = path.points[i], b = path.points[i + 1];
            const glm::vec2 ab = b - a;
            const float len2 = glm::dot(ab, ab);
            // Clamping keeps the nearest point on the segment, and the length test avoids dividing
            // by zero for repeated points. For a = (0,0), b = (10,0), p = (4,3) and width 2, t is
            // 0.4 and the distance 3 - 1 = 2.
            const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const float d = glm::length(p - (a + ab * t)) - path.width * 0.5f;
            if (d < best) {
                best = d;
                halfWidth = path.width * 0.5f;
            }
        }
        // A single point has no segment, so it counts as a disc as wide as the path.
        if (path.points.size() == 1) {
            const float d = glm::length(p - path.points[0]) - path.width * 0.5f;
            if (d < best) {
                best = d;
                halfWidth = path.width * 0.5f;
            }
        }
    }
    return best;
}

float HeightFieldIsland::HeightAt(glm::vec2 p) const {
    const float s = SignedCoastDistance(p);
    // Tested first, so a beachWidth of 0 never reaches the division below.
    if (s >= beachWidth) return landHeight;
    const float beachTop = landHeight - bankHeight;
    // With the defaults the sand rises from -0.40 at the coast to -0.18, and the remaining 0.18 up
    // to the grass is a step.
    if (s >= 0) return Math::LerpUnclamped(waterLevel + 0.05f, beachTop, std::pow(s / beachWidth, 0.8f));
    // Meets the beach at s = 0, where both give waterLevel + 0.05. With the defaults, 10 units out
    // gives -0.40 - 1.2 = -1.6, and the floor of -4 is reached 30 units out.
    return std::max(seabedDepth, waterLevel + 0.05f + s * seabedSlope);
}

bool HeightFieldIsland::IsLand(glm::vec2 p) const {
    return SignedCoastDistance(p) >= beachWidth;
}

void HeightFieldIsland::Rebuild() {
    // The order of these draws is part of the result: one more or one fewer changes the coast of
    // every existing seed.
    Random rng(seed);
    for (auto& h : harmonics_) {
        h[0] = rng.Range(-1.0f, 1.0f) * 0.5f;
        h[1] = rng.Range(0.0f, 2 * Math::kPi);
    }
    // Lower harmonics carry the shape; higher ones only the wiggles.
    for (int k = 0; k < 6; ++k)
        harmonics_[k][0] /= (1.0f + 0.6f * k);

    const int n = BoundedCount(*this, "resolution", resolution, 2, 1024);
    const float cell = size / n;
    // n cells need n + 1 points per side; 110 cells make a row of 111.
    const int row = n + 1;
    std::vector<glm::vec3> grid(static_cast<std::size_t>(row) * row);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            glm::vec2 p{-size * 0.5f + i * cell, -size * 0.5f + j * cell};
            // The outer ring stays put so the square's edge is straight.
            if (i > 0 && j > 0 && i < n && j < n) {
                // Moves a point by at most jitter * cell each way. At 0.35, two neighbours moving
                // towards each other still keep 0.3 of a cell between them; from 0.5 they can meet
                // and fold triangles.
                p.x += (Hash01(i, j, seed * 3 + 11) - 0.5f) * 2 * jitter * cell;
                p.y += (Hash01(i, j, seed * 3 + 12) - 0.5f) * 2 * jitter * cell;
            }
            // The height is taken at the moved position, so each vertex lies on the surface that
            // HeightAt describes.
            grid[static_cast<std::size_t>(j) * row + i] = {p.x, HeightAt(p), p.y};
        }
    }

    auto m = std::make_unique<Mesh>();
    m->SetName(object().name());
    // Two triangles per cell with three vertices of their own, since a shared vertex could not
    // carry a different colour for each facet.
    m->positions.reserve(static_cast<std::size_t>(n) * n * 6);
    m->colors.reserve(static_cast<std::size_t>(n) * n * 6);
    const Color32 grass = Color32::From(grassColor), grass2 = Color32::From(grassColor2),
                  sand = Color32::From(sandColor), wet = Color32::From(wetSandColor),
                  seabed = Color32::From(seabedColor), earth = Color32::From(pathColor);
    auto colourAt = [&](glm::vec2 c, std::uint32_t cellHash) {
        const float s = SignedCoastDistance(c);
        if (s >= beachWidth) {
            float half = 0;
            const float pd = PathDistance(c, half);
            // A ragged edge: some facets along the border go either way.
            if (pd < (static_cast<float>(cellHash & 0xFF) / 255.0f - 0.5f) * 0.6f * cell) return earth;
            return Fbm(c * patchScale, seed + 5) > 0.52f ? grass2 : grass;
        }
        // Splits the beach by the same distance: with a width of 3.5, sand is wet below 1.225 and
        // dry above.
        if (s >= beachWidth * 0.35f) return sand;
        if (s >= 0) return wet;
        return seabed;
    };
    auto addTri = [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, std::uint32_t h) {
        const glm::vec3 centroid = (a + b + c) / 3.0f;
        Color32 col = colourAt({centroid.x, centroid.z}, h);
        // A faint per-facet shade so flat ground still reads as facets.
        const float shade = 1.0f + (static_cast<float>((h >> 16) & 0xFF) / 255.0f - 0.5f) * 2.0f * facetShade;
        // The clamp comes before the cast because converting a float outside the range of uint8_t
        // is undefined.
        auto scale = [shade](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(c * shade, 0.0f, 255.0f)); };
        col = {scale(col.r), scale(col.g), scale(col.b), col.a};
        for (const glm::vec3* v : {&a, &b, &c}) {
            m->indices.push_back(static_cast<std::uint32_t>(m->positions.size()));
            m->positions.push_back(*v);
            m->colors.push_back(col);
        }
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const glm::vec3& p00 = grid[static_cast<std::size_t>(j) * row + i];
            const glm::vec3& p10 = grid[static_cast<std::size_t>(j) * row + i + 1];
            const glm::vec3& p01 = grid[static_cast<std::size_t>(j + 1) * row + i];
            const glm::vec3& p11 = grid[static_cast<std::size_t>(j + 1) * row + i + 1];
            const std::uint32_t h = Hash(i, j, seed + 99);
            // Alternate the diagonal so no direction dominates. Triangles
            // (a, b, c) with cross(b - a, c - a) up: +z first, then +x.
            if ((i + j) & 1) {
                addTri(p00, p01, p11, h);
                // Scrambles the cell's hash so that its two facets can differ in shade and in
                // which side of a path edge they take.
                addTri(p00, p11, p10, h * 2654435761u);
            } else {
                addTri(p00, p01, p10, h);
                addTri(p10, p01, p11, h * 2654435761u);
            }
        }
    }
    m->MakeFlatShaded();
    renderer_ = GetComponent<MeshRenderer>();
    // A renderer already on the object is reused, so repeated rebuilds replace its mesh instead of
    // adding components.
    if (!renderer_) renderer_ = object().AddComponent<MeshRenderer>();
    renderer_->SetOwnedMesh(std::move(m));
}

} // namespace th
