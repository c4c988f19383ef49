#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/data/Reflect.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace th {

class MeshRenderer;

// Builds one of Mesh's low-poly shapes from reflected settings and hands it to
// the MeshRenderer on the same object (adding one when there is none), so a
// scene file can say "a cone, 1 x 2, 7 sides" without a mesh asset.
class ProceduralMesh : public Component {
public:
    enum class Shape : std::uint8_t { Box, Plane, Quad, Cylinder, Cone, Icosphere, Sphere };

    Shape shape = Shape::Box;
    // Box: the size; Plane: x and z; Quad: x and y; Cylinder, Cone: diameter x, height y;
    // spheres: diameter x.
    glm::vec3 size{1.0f};
    static constexpr int kMaxSegments = 256;
    static constexpr int kMaxSubdivisions = 5;
    int segments = 8;     // sides of cylinders and cones, grid cells of planes, sphere segments (1 to 256)
    int subdivisions = 1; // icosphere (0 to 5)
    // Plane: cells wholly within this distance of the centre are left out,
    // e.g. the sea under an island, where the ground hides it (0: none).
    float holeRadius = 0.0f;
    bool flatShaded = true;
    Color color = Color::White(); // the vertex colour
    // Objects with the same settings draw one shared mesh, so their renderers
    // batch into one draw call (off: this object gets a mesh of its own, e.g.
    // to edit it).
    bool shared = true;

    static void Reflect(Fields<ProceduralMesh>& f);

    // Builds again from the fields (after changing them).
    void Rebuild();
    Mesh* mesh() const;

protected:
    void Awake() override;

private:
    MeshRenderer* renderer_ = nullptr;
};

} // namespace th
