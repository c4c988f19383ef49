#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/data/Asset.h"
#include "engine/render/Texture.h"

namespace th {

// Triangles on the CPU: positions, normals, colours, uvs, indices, and the
// index ranges of its submeshes (material i draws submesh i). Triangles wind
// clockwise seen from their front, as the left-handed scenes expect. Change
// the arrays, then call Apply: the renderer uploads once per change.
class Mesh : public Asset {
public:
    struct Submesh {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals; // empty: computed on Apply (shared vertices get the average)
    std::vector<Color32> colors;    // empty: white
    std::vector<glm::vec2> uvs;     // empty: zeros
    std::vector<std::uint32_t> indices;
    std::vector<Submesh> submeshes; // empty: one submesh of every index

    void Clear();
    // Fills the missing arrays, recomputes the bounds and bumps the revision.
    void Apply();
    std::uint64_t revision() const { return revision_; }
    const Bounds& bounds() const { return bounds_; }
    int submeshCount() const { return submeshes.empty() ? 1 : static_cast<int>(submeshes.size()); }
    Submesh GetSubmesh(int i) const;

    // Faceted look: every triangle gets its own three vertices and its face normal.
    void MakeFlatShaded();
    // Appends `other` moved by `transform` as a new submesh (or into the last one).
    void Append(const Mesh& other, const glm::mat4& transform = glm::mat4(1.0f), bool newSubmesh = false);
    void SetColor(const Color& c);

    // Procedural low-poly shapes, centred at the origin (planes and grids lie
    // in XZ facing +Y; cylinders and cones stand on Y from -height/2).
    static std::unique_ptr<Mesh> Box(glm::vec3 size = glm::vec3(1.0f));
    static std::unique_ptr<Mesh> Plane(glm::vec2 size = glm::vec2(10.0f), int segmentsX = 1, int segmentsZ = 1);
    static std::unique_ptr<Mesh>
    Quad(glm::vec2 size = glm::vec2(1.0f)); // in XY, facing -Z (towards a camera looking +Z)
    static std::unique_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int sides = 12, bool flat = true);
    static std::unique_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int sides = 12, bool flat = true);
    static std::unique_ptr<Mesh> Icosphere(float radius = 0.5f, int subdivisions = 1, bool flat = true);
    static std::unique_ptr<Mesh> UvSphere(float radius = 0.5f, int segments = 16, int rings = 10);

    // Renderer bookkeeping (GPU names and the revision they hold).
    mutable unsigned glVao = 0;
    mutable unsigned glVbo = 0;
    mutable unsigned glIbo = 0;
    mutable std::uint64_t uploadedRevision = 0;

private:
    Bounds bounds_;
    std::uint64_t revision_ = 0;
};

} // namespace th
